// Scratch files of the fuzz targets: those of tests/support/scratch.h.
#pragma once

#include "../support/scratch.h"

namespace fuzz {
using support::new_scratch_file;
using support::scratch_template;
}  // namespace fuzz
