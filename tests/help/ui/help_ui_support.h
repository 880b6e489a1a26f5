// Shared pieces of the documents' widget tests: the application, a private TMPDIR, and a
// resource table of small documents in place of the embedded ones.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "tests/support/temp_dir.h"

namespace tessivane::test {

// The application that the widget tests' environment (tests/support/qt_test_app.cpp) makes
// before the first test and tears down after the last, before Qt's own statics go.
inline QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

inline std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::vector<uint8_t> encoded(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {data.begin(), data.end()};
}

// Owns the bytes of the resources it registers, and clears the table when it goes.
class FixtureResources {
  public:
    void add(const char* name, ResourceType type, std::vector<uint8_t> bytes) {
        names_.push_back(name);
        types_.push_back(type);
        bytes_.push_back(std::move(bytes));
        std::vector<ResourceEntry> table;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            table.push_back({names_[i], types_[i], bytes_[i]});
        }
        registerResourceTable(table);
    }
    void addStream(const char* name, const std::vector<uint8_t>& unpacked) {
        add(name, ResourceType::stream, packStream(unpacked));
    }
    ~FixtureResources() { registerResourceTable({}); }

  private:
    // Every add registers the table anew, so entries never point into moved storage.
    std::vector<std::string> names_;
    std::vector<ResourceType> types_;
    std::vector<std::vector<uint8_t>> bytes_;
};

}  // namespace tessivane::test
