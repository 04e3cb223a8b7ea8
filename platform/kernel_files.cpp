// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel_files.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace vex::platform {

// Matches the file system type that fstatfs() reports for an open descriptor against a fixed list,
// so the file's path plays no part.
bool onKernelFileSystem(int fd) {
    struct statfs where {};
    // A failed query, as on a closed descriptor, counts as a kernel file.
    if (::fstatfs(fd, &where) != 0) return true;
    // Some magics, BPF_FS_MAGIC among them, set bit 31, which a signed 32-bit f_type would hold as
    // negative.
    switch (static_cast<unsigned long>(where.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace vex::platform
