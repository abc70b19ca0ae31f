// rez sound: not built yet.

#include "rez/commands.h"
#include "rez/shell.h"

namespace rez {

namespace {

constexpr const char *Usage = "Usage: rez sound\n";

int run(int, char **)
{
    return usageError("sound is not built yet", Usage);
}

} // namespace

const Command SoundCommand{"sound", Usage, run};

} // namespace rez
