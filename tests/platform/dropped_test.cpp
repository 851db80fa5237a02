// The names a drop of files carries, as the bytes the names have on disk.
#include <QMimeData>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/dropped.h"

namespace {

TEST(DroppedFiles, AreFilesOfThisMachineNamedByTheirOwnBytes) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dropped_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder");
    const std::string base = dir.string();
    // A UTF-8 name, a name with a space, and an old Windows-1252 one ("café").
    const std::vector<std::string> names = {base + "/r\xC3\xA9sum\xC3\xA9.txt", base + "/two words.txt",
                                            base + "/caf\xE9.txt"};
    for (const std::string& name : names) std::fclose(std::fopen(name.c_str(), "w"));

    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& name : names)
        urls.push_back(QUrl(QStringLiteral("file://") +
                            QString::fromLatin1(QByteArray::fromStdString(name).toPercentEncoding("/"))));
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(base + "/folder")));
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(base + "/missing.txt")));
    urls.push_back(QUrl(QStringLiteral("https://example.org/page.txt")));
    data.setUrls(urls);
    EXPECT_EQ(host::DroppedFiles(&data), names);

    QMimeData text;
    text.setText(QString::fromStdString(names[0]));
    EXPECT_TRUE(host::DroppedFiles(&text).empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
