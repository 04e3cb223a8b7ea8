// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex::platform {

// A file on one of the kernel's own file systems (/proc, /sys and their kin): what is written
// there is no file's content but a setting of the system (a host name, a process's name), and
// empty is how such files read. The browser's file system is the page's memory: never there.
bool onKernelFileSystem(int fd);

}  // namespace vex::platform
