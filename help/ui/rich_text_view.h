// RichTextView: the Help window's read-only view of an RTF (or plain text) document.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <string_view>

namespace tessivane {

class RichTextView : public QTextBrowser {
    Q_OBJECT
  public:
    explicit RichTextView(QWidget* parent = nullptr);

    // Replaces the whole content with the file: RTF when its extension is ".rtf" (letters A to
    // Z in any case), plain text otherwise. False when the file cannot be read.
    bool loadFile(const QString& path);
    void loadRtf(std::string_view rtf);
};

// The text from the last "." of the path to its end, with A to Z lower-cased; empty without ".".
QString documentExtension(const QString& path);

}  // namespace tessivane
