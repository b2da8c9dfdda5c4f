/*
 * Looks the effective user up with the reentrant password call, falling back to the environment.
 */
#include "SystemUser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString systemUserName()
{
    // sysconf answers -1 where it knows no limit; 16384 bytes then serve.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(size_t(size), '\0');
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && found->pw_name[0])
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}
