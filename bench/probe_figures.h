#pragma once
// Figures the probes report: the median of their runs and the process's
// resident memory.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace orvik::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This process's resident memory in MiB, 0 when it cannot be read.
inline double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace orvik::bench
