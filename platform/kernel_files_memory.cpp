// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's file system is the page's memory, with no kernel behind it.
#include "platform/kernel_files.h"

namespace vex::platform {

bool onKernelFileSystem(int) {
    return false;
}

}  // namespace vex::platform
