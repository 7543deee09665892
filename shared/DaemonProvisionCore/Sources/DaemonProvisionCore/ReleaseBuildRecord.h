#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The build number a release file carries, readable without running it: the
// packaging appends one line, "\nvorlix-build-record <build>\n", to the end
// of the AppImage (the runtime and its image ignore bytes past the image),
// before the file is signed, so the detached release signature covers it.
// Trust the number only as far as that signature verifies.
namespace ReleaseBuildRecord {

// The line the packaging appends for `build`.
QByteArray line(int64_t build);
// The build named by the record at the end of `tail` (a file's last bytes).
std::optional<int64_t> parse(const QByteArray &tail);
// The build recorded at the end of the file at `path`, through the outside
// file reader (only its last bytes are read); none for a file without one.
std::optional<int64_t> read(const QString &path);

} // namespace ReleaseBuildRecord
