#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The home folder the test's daemon and tool run in.
inline QString vorlixHome()
{
    return qEnvironmentVariable("VORLIX_HOME");
}

// The permission bits of a file, or -1 when it cannot be read.
inline int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}
