// Decoding the picture a command was given, with one clear line when that cannot be done.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "image/pcx_reader.h"
#include "image/picture_loader.h"
#include "image/picture_rows.h"
#include "image/raster_image.h"

namespace tessivane::cli {

// A path of "-" is standard input, read once; its format is the one its first bytes show, or
// the one named by --format (Console::pictureFormat) where they show none.

// The format --format names ("png", "PCX", "jpeg"); null for none.
const PictureFormat* pictureFormatForName(const std::string& name);
// "pcx, png, bmp, ico, jpg, jpeg": the names --format takes.
std::string pictureFormatNames();

// --format NAME on a command that reads a picture, and its check: false after saying that the
// name is none of pictureFormatNames() (bad usage); a good one is kept in the console.
void addPictureFormatOption(CLI::App& command, std::string& format);
bool acceptPictureFormat(const std::string& format, Console& console, const std::string& command);

// The size of the file at `path` as written, for verbose lines; 0 when it cannot be told.
std::uint64_t fileSize(const std::string& path);

// Whether the file is read as a PCX a band at a time: named .pcx and no other format inside
// (a .pcx that holds a PNG is decoded whole, as a PNG).
bool streamsAsPcx(const std::string& path);

// `command` names the command in the message: "tessivane-cli decode: a.pcx: no such file".
std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console,
                                            const std::string& command = "");

// The picture's rows, as loadPictureOrSay would decode them: a PCX is decoded a band at a time
// as the file is read, any other picture whole. Null after saying why not, in the same words.
std::unique_ptr<PictureRows> openPictureRowsOrSay(const std::string& path, Console& console,
                                                  const std::string& command = "");

// A PCX to be read a band at a time, its header and palette read; null after saying why not, in
// the words readPictureOrSay uses.
std::unique_ptr<PcxRowStream> openPcxOrSay(const std::string& path, Console& console,
                                           const std::string& command = "");

// Each warning about the picture at `path`: "tessivane-cli scan: warning: a.pcx: the picture's
// data ends early: 3 of 10 rows".
void sayPictureWarnings(const std::string& path, const std::vector<std::string>& warnings,
                        Console& console, const std::string& command = "");

// The colour of pixel (x, y) of the rows, read up to that row; the rows are left part used.
SplitColor pixelColorOf(PictureRows& rows, std::int32_t x, std::int32_t y);

// The file read once and decoded, its bytes kept (for a font, which carries them); a null
// picture after saying why not, as loadPictureOrSay does. Its warnings are said too unless
// `sayWarnings` is false (a caller that tells them among its own).
PictureFile readPictureOrSay(const std::string& path, Console& console,
                             const std::string& command = "",
                             const PictureSizeCheck& refuseSize = {}, bool sayWarnings = true);

}  // namespace tessivane::cli
