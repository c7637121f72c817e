// `quill edit IN -o OUT [operations]`: reads an image or animation, applies
// the edit operations in order to every frame and writes the result.
#pragma once

#include "cli/arg_reader.h"

namespace quill::cli {

// The arguments after "edit". Returns the process exit status: 0 done,
// 1 the edit or a file failed (the output is then left as it was), 2 usage.
int runEditCommand(ArgReader& args);

} // namespace quill::cli
