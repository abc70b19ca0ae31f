// rez mount: not built yet.

#include "rez/commands.h"
#include "rez/shell.h"

namespace rez {

namespace {

constexpr const char *Usage = "Usage: rez mount\n";

int run(int, char **)
{
    return usageError("mount is not built yet", Usage);
}

} // namespace

const Command MountCommand{"mount", Usage, run};

} // namespace rez
