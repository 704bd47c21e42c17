// What showing an assistant answer in a wrapping label costs on the main loop: cleaning the
// service's text, preparing it for layout, and the Pango layouts a wrapping label makes to
// measure itself (its natural width, its narrowest layout, its width at its character limit and
// its height at the width it is given). The first case is the text as it was shown before, a
// long word that may break between any two characters.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "assistant/client/serviceText.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {
namespace {

constexpr std::size_t ANSWER_CAP = 8 * 1024 * 1024;  // the client reads no larger answer
constexpr int BUBBLE_CHARS = 46;
constexpr int GLYPH_WIDTH = 7;    // about one character of the 12-pixel text
constexpr int SHOWN_WIDTH = 380;  // a chat bubble at 85 % of the conversation

std::string longWord(std::size_t length) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += "0123456789abcdef"[i % 16];
  return word;
}

// Sentences of short words with a line break now and then, as answers are written.
std::string prose(std::size_t bytes) {
  static constexpr const char* WORDS[] = {"the", "resistor", "limits", "current", "through",
                                          "an",  "LED,",     "so",     "it",      "glows."};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += WORDS[i % 10];
    text += i % 97 == 96 ? '\n' : ' ';
  }
  text.resize(bytes);
  return text;
}

void measureLikeALabel(PangoContext* context, const std::string& text, PangoWrapMode mode) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_wrap(layout, mode);
  for (int width : {-1, 0, BUBBLE_CHARS * GLYPH_WIDTH, SHOWN_WIDTH}) {
    pango_layout_set_width(layout, width < 0 ? -1 : width * PANGO_SCALE);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    benchmark::DoNotOptimize(logical);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
}

enum class Shown { AsSent, Prepared };

void BM_ShowAnswer(benchmark::State& state, std::string answer, Shown shown) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  for (auto _ : state) {
    if (shown == Shown::AsSent) {
      measureLikeALabel(context, answer, PANGO_WRAP_WORD_CHAR);
    } else {
      measureLikeALabel(context, breakableText(cleanServiceText(answer, SHOWN_TEXT_LIMIT)),
                        PANGO_WRAP_WORD);
    }
  }
  g_object_unref(context);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("ShowAnswer/word4000/asSent", BM_ShowAnswer, longWord(4000),
                               Shown::AsSent)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("ShowAnswer/word4000/prepared", BM_ShowAnswer, longWord(4000),
                               Shown::Prepared)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ShowAnswer/word8MiB/prepared", BM_ShowAnswer, longWord(ANSWER_CAP),
                               Shown::Prepared)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ShowAnswer/prose8MiB/prepared", BM_ShowAnswer, prose(ANSWER_CAP),
                               Shown::Prepared)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace sparkbench
