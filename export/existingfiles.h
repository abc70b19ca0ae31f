#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarn {

class BulkPlan;
class Folder;

// Whether something other than a folder has `name` in `folder`.
bool nameTaken(const Folder &folder, const std::string &name);

// The rip items of `plan` whose names are taken in `baseFolder`, in plan
// order (BulkExport::existingTargets()). A folder's files are looked for in
// it, opened once; a folder that is not there (a first rip) holds none of
// them.
std::vector<std::size_t> existingFiles(const BulkPlan &plan, const std::string &baseFolder);

} // namespace quarn
