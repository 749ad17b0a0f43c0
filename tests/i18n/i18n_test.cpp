#include "i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <string>

namespace yav::i18n {
namespace {

TEST(I18nParse, RecognisesCodesNamesAndLocaleNames) {
  struct Case {
    std::string in;
    Lang want;  // "" when not recognised
  };
  const Case cases[] = {
      {"en", EN},
      {"EN", EN},
      {" en ", EN},
      {"en-US", EN},
      {"en_GB.UTF-8", EN},
      {"eng", EN},
      {"English", EN},
      {"vi", VI},
      {"VI", VI},
      {"vi-VN", VI},
      {"vi_VN.UTF-8", VI},
      {"vie", VI},
      {"Vietnamese", VI},
      {"VIETNAMESE", VI},
      {"vi@latin", VI},
      {"vi.UTF-8", VI},
      // Unicode white space, not only ASCII blanks: a no-break space and an
      // ideographic space around the code, and a tab inside the trimmed part.
      {"\u00a0vi\u3000", VI},
      {"\ten\n", EN},
      // Lower-casing is Unicode's simple mapping: the dotted capital I
      // (U+0130) becomes a plain i, which an ASCII-only mapping would miss.
      {"VİE", VI},
      {"ENGLİSH", EN},
      {"", ""},
      {"   ", ""},
      {"auto", ""},
      {"fr", ""},
      {"fr-FR", ""},
      {"C.UTF-8", ""},
      {"C", ""},
      {"POSIX", ""},
      {"-vi", ""},
      {"_en", ""},
      {".vi", ""},
      {"@en", ""},
      {"en us", ""},
      {"englisch", ""},
      {"e", ""},
      {"vietnam", ""},
      {"envi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input \"" + c.in + "\"");
    Parsed p = parse(c.in);
    EXPECT_EQ(p.lang, c.want);
    EXPECT_EQ(p.ok, !c.want.empty());
  }
}

TEST(I18nName, OnlyTheExactCodeViIsVietnamese) {
  struct Case {
    std::string lang;
    std::string want;
  };
  const Case cases[] = {
      {"vi", "Tiếng Việt"}, {"en", "English"},  {"", "English"},
      {"VI", "English"},    {"vi ", "English"}, {"fr", "English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lang \"" + c.lang + "\"");
    EXPECT_EQ(name(c.lang), c.want);
  }
  EXPECT_EQ(name(VI).size(), 14u);
}

}  // namespace
}  // namespace yav::i18n
