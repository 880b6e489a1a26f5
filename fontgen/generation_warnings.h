// What the engines will show wrong in a font about to be made, told before it is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/generation_run.h"

namespace tessivane {

// One sentence for each thing the engines will show wrong in a font made from `inputs`, for the
// command line's warnings and the window alike; none when nothing is amiss. The font is still
// written: these are warnings. The picture's bytes (inputs.decodedFrom, or the file at
// inputs.imagePath read again) are judged as the engine will decode them; an unreadable
// file gives no warning here, as the run itself says why. `codePage` is the one the symbols were
// typed in, to name them. `pictureAdvice`, when given, ends each warning about a picture the
// engines cannot read right ("...; add --convert").
std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            std::string_view codePage = kDefaultCodePage,
                                            std::string_view pictureAdvice = {});

}  // namespace tessivane
