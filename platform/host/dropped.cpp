#include "host/dropped.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace host {

std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))) continue;
        // The bytes as the link spells them: a name that is no UTF-8 (an old
        // file's) stays percent-encoded there and would be lost by decoding it
        // as text.
        QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::path(name.toStdString()), error))
            files.push_back(name.toStdString());
    }
    return files;
}

}  // namespace host
