/*
 * Turns the face a user names into a font file and a face index, and opens it. findFace takes the
 * name as a path when looksLikeFile says so; otherwise it asks fontconfig for the closest match
 * and accepts that only when the family agrees. openNamedFace hands the result to openFaceFile and
 * passes on the reason from whichever step failed.
 */
#include "fontgen/face_lookup.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tessivane {
namespace {

// Compares without regard to case. The length test must come first, or the start of the comparison
// would lie before the text; the casts are needed because tolower is undefined for negative char
// values.
bool endsWith(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// A slash or a known extension decides without touching the disk, so a mistyped path is reported
// by the opening step and not looked up as a family.
bool looksLikeFile(const std::string& face) {
    static constexpr std::array<std::string_view, 12> kExtensions{
        ".ttf", ".otf",    ".ttc", ".otc", ".pcf",  ".pcf.gz",
        ".bdf", ".bdf.gz", ".pfb", ".pfa", ".woff", ".fon"};
    if (face.find('/') != std::string::npos) return true;
    for (const std::string_view e : kExtensions)
        if (endsWith(face, e)) return true;
    struct stat st {};
    return ::stat(face.c_str(), &st) == 0;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

FaceLocation findFace(const std::string& face) {
    FaceLocation found;
    if (looksLikeFile(face)) {
        found.path = face;
        return found;
    }
    // A private configuration, so that nothing here lingers in the process once the face is found.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        found.error = "fontconfig cannot be started to look for the face \"" + face + "\"";
        return found;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.c_str()));
    if (!pattern) {
        FcConfigDestroy(config);
        found.error = "\"" + face + "\" is neither a font file nor a face name fontconfig reads";
        return found;
    }
    // The family is read before the substitutions below, which can add other families to the
    // pattern. It is copied because `asked` points into the pattern, destroyed before the
    // comparison. "DejaVu Sans:bold" gives "DejaVu Sans"; ":bold" gives an empty family.
    FcChar8* asked = nullptr;
    const std::string family = FcPatternGetString(pattern, FC_FAMILY, 0, &asked) == FcResultMatch
                                   ? reinterpret_cast<const char*>(asked)
                                   : "";
    // fontconfig expects both substitutions to have been applied before FcFontMatch is called.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        FcConfigDestroy(config);
        found.error = "no face is installed under the name \"" + face + "\"";
        return found;
    }
    // A pattern that names no family accepts whatever face fits best.
    bool sameFamily = family.empty();
    std::string nearest;
    FcChar8* name = nullptr;
    // A face can list its family under several names, for instance in different languages, so one
    // equal name is enough. The first is kept for the error message.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string candidate = reinterpret_cast<const char*>(name);
        if (i == 0) nearest = candidate;
        if (lowered(candidate) == lowered(family)) sameFamily = true;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (!sameFamily || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        found.error = "no face of the family \"" + family + "\" is installed" +
                      (nearest.empty() ? "" : " (the nearest is \"" + nearest + "\")");
    } else {
        // The strings belong to `match`, so the path is copied before the pattern is destroyed.
        found.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            found.faceIndex = index;
    }
    FcPatternDestroy(match);
    FcConfigDestroy(config);
    return found;
}

NamedFace openNamedFace(const std::string& face, std::optional<std::int64_t> faceIndex) {
    NamedFace named;
    const FaceLocation location = findFace(face);
    if (location.path.empty()) {
        named.error = location.error;
        return named;
    }
    named.path = location.path;
    // An index given by the caller wins over the one fontconfig reported. The path stays set even
    // when opening fails.
    FaceOpening opened = openFaceFile(location.path, faceIndex.value_or(location.faceIndex));
    named.face = std::move(opened.face);
    named.error = std::move(opened.error);
    return named;
}

}  // namespace tessivane
