// Lays out an RtfDocument as a QTextDocument: paragraphs, runs, links and pictures.
#pragma once

#include <QFont>
#include <QTextDocument>

#include "help/rtf_document.h"

namespace tessivane {

// Verdana 8 (a sans font where Verdana is missing): what the view shows where a document sets
// no font of its own.
QFont defaultDocumentFont();

// Replaces the whole content of `target` with the document. Pictures become image resources of
// `target`; http(s) and mailto addresses become links.
void buildTextDocument(const RtfDocument& document, QTextDocument& target);

}  // namespace tessivane
