// rez diff: not built yet.

#include "rez/commands.h"
#include "rez/shell.h"

namespace rez {

namespace {

constexpr const char *Usage = "Usage: rez diff\n";

int run(int, char **)
{
    return usageError("diff is not built yet", Usage);
}

} // namespace

const Command DiffCommand{"diff", Usage, run};

} // namespace rez
