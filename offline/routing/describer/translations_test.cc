// Every built-in translation read in place: a set of fixture steps (turns, a departure, name
// changes at turns with street names and route numbers, ramps and exits, keeping at a fork,
// interchanges, traffic circles, a ferry, a merge, a route number), a toll-zone notice (its distance formatted as a route description formats it), a
// border note, route notices and distance sentences, rendered in each language with its
// language rules, display and spoken texts, against the golden file
// testdata/wording/<locale>.txt. With ZUD_WRITE_GOLDENS set the files are written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/describer/basic_phrases.h"
#include "offline/routing/describer/circle_phrases.h"
#include "offline/routing/describer/distance_phrase.h"
#include "offline/routing/describer/formatting_context.h"
#include "offline/routing/describer/junction_phrases.h"
#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/phrase_renderer.h"
#include "offline/routing/describer/ramp_phrases.h"
#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/travel_phrases.h"

namespace zud {
namespace {

// One row of the table below. The tag and the region choose the catalog and name the golden file,
// while `rules` is given separately because several tags share one set of rules: pt-BR and pt-PT
// both use pt.
struct Language {
  const char* tag;          // as a request gives it
  const char* rules;        // the language code of the rules
  const char* netherlands;  // the country's name in the language
  const char* region = "ALL";  // as a request gives it; a regional golden is <tag>_<region>.txt
  // A stored catalog that no request selects, read in place of the one the tag selects.
  const char* catalog = nullptr;
};

// Each pair of tag and region must be unique, because the golden's file name is built from those
// two alone. Two rows that differ only in their catalog would share one file.
constexpr Language kLanguages[] = {
    {"de", "de", "Niederlande"},  {"fr", "fr", "Pays-Bas"},   {"es", "es", "Países Bajos"},
    {"it", "it", "Paesi Bassi"},  {"nl", "nl", "Nederland"},  {"pl", "pl", "Holandia"},
    {"pt-BR", "pt", "Holanda"},   {"pt-PT", "pt", "Países Baixos"}, {"ja", "ja", "オランダ"},
    {"zh-CN", "zh", "荷兰"},      {"zh-TW", "zh", "荷蘭"},
    {"es", "es", "Países Bajos", "419"},
    {"fr", "fr", "Pays-Bas", "CA"},
    {"or", "or", "ନେଦରଲ୍ୟାଣ୍ଡସ"},
    {"si", "si", "නෙදර්ලන්තය"},
    {"ur", "ur", "نیدرلینڈز"},
    {"ne", "ne", "नेदरल्यान्ड्स"},
    {"gu", "gu", "નેધરલેન્ડ્સ"},
    {"mr", "mr", "नेदरलँड्स"},
    {"ml", "ml", "നെതർലൻഡ്‌സ്"},
    {"kn", "kn", "ನೆದರ್ಲ್ಯಾಂಡ್ಸ್"},
    {"te", "te", "నెదర్లాండ్స్"},
    {"ta", "ta", "நெதர்லாந்து"},
    {"fil", "fil", "Olanda"},
    {"sw", "sw", "Uholanzi"},
    {"ms", "ms", "Belanda"},
    {"bn", "bn", "নেদারল্যান্ডস"},
    {"ru", "ru", "Нидерланды"},
    {"uk", "uk", "Нідерланди"},
    {"cs", "cs", "Nizozemsko"},
    {"sv", "sv", "Nederländerna"},
    {"ro", "ro", "Țările de Jos"},
    {"hu", "hu", "Hollandia"},
    {"tr", "tr", "Hollanda"},
    {"id", "id", "Belanda"},
    {"vi", "vi", "Hà Lan"},
    {"ko", "ko", "네덜란드"},
    {"th", "th", "เนเธอร์แลนด์"},
    {"hi", "hi", "नीदरलैंड"},
    {"ar", "ar", "هولندا"},
    {"he", "he", "הולנד"},
    {"iw", "iw", "הולנד"},
    {"fa", "fa", "هلند"},
    {"hr", "hr", "Nizozemska"},
    {"sr", "sr", "Холандија"},
    {"sr", "sr", "Holandija", "ME"},
    {"sk", "sk", "Holandsko"},
    {"sl", "sl", "Nizozemska"},
    {"bg", "bg", "Нидерландия"},
    {"da", "da", "Nederlandene"},
    {"no", "no", "Nederland"},
    {"nn", "nn", "Nederland"},
    {"fi", "fi", "Alankomaat"},
    {"et", "et", "Madalmaad"},
    {"el", "el", "Ολλανδία"},
    {"lt", "lt", "Nyderlandai"},
    {"lv", "lv", "Nīderlande"},
    {"ca", "ca", "Països Baixos"},
    {"en", "en", "the Netherlands", "GB"},
    {"en", "en", "the Netherlands", "AU"},
    {"en", "en", "the Netherlands", "IN"},
    {"zh-HK", "zh", "荷蘭", "ALL", "zh-HK_ALL"},
    {"af", "af", "Nederland"},
    {"gl", "gl", "Países Baixos"},
    {"eu", "eu", "Herbehereak"},
    {"is", "is", "Holland"},
    {"bs", "bs", "Holandija"},
    {"mo", "mo", "Țările de Jos"},
    {"be", "be", "Нідэрланды"},
    {"zu", "zu", "i-Netherlands"},
    {"am", "am", "ኔዘርላንድ"},
    {"km", "km", "ហូឡង់"},
    {"lo", "lo", "ເນເທີແລນ"},
    {"rm", "rm", "Pajais Bass"},
};

// Serves one stored catalog whatever catalog the localizer asks for.
class OneCatalogReader : public EmbeddedResourceReader {
 public:
  // Keeps the pointer without copying the text. The names come from the constant table, so they
  // last as long as the program.
  explicit OneCatalogReader(const char* locale) : locale_(locale) {}
  Status ReadResource(const std::string&, std::string* out) const override {
    // The requested name is ignored and the path is built from the stored locale. The call names
    // the base class explicitly; without that it would come back to this override and never end.
    return EmbeddedResourceReader::ReadResource(
        std::string("offline/routing/localization/") + locale_ + "/messages.offline_catalog", out);
  }

 private:
  const char* locale_;
};

// The name is printed as a heading in the golden file, so changing it changes the goldens of every
// language.
struct Fixture {
  const char* name;
  // Called once per language with that language's localizer. The name sets come from the shared
  // NameRows, so a fixture needs no storage of its own.
  std::function<std::unique_ptr<StepPhrase>(const Localizer*, NameRows&)> make;
};

// Makes a phrase of type T with a distance of 100 m and the given turn. The fixtures use kind 1
// for slight, 2 for plain and 3 for sharp turns, and side 1 for left and 2 for right; 0 stands
// where a step has none. The concrete type is returned so that the caller can go on to set fields
// only T has.
template <typename T>
std::unique_ptr<T> Step(const Localizer* localizer, const SignSet& signs, int kind, int side) {
  auto phrase = std::make_unique<T>(localizer, signs);
  phrase->distance = 100.0;
  phrase->maneuver.set_turn_kind(static_cast<corvid::TurnKind>(kind));
  phrase->maneuver.set_side(static_cast<corvid::TurnSide>(side));
  return phrase;
}

// A name change at a turn of `severity` to `side` from one road onto another, at a crossing
// when `at` is not empty.
std::unique_ptr<StepPhrase> NameChangeAtTurn(const Localizer* localizer, NameRows& rows,
                                             int severity, int side, const NameRow& from,
                                             const NameRow& onto, const char* at = "") {
  auto phrase = Step<NameChangePhrase>(localizer, SignSet(), severity, side);
  // The plain name change fixture leaves this unset. Setting it is what marks the change as
  // happening at a turn.
  phrase->maneuver.set_maneuver(corvid::STEP_MANEUVER_TURN);
  phrase->from_roads = rows.Set({from});
  phrase->onto_roads = rows.Set({onto});
  // Without a crossing the field keeps its default instead of receiving a set with an empty name.
  if (*at != '\0') phrase->intersecting = rows.Intersection({{at}});
  return phrase;
}

template <typename T>
std::unique_ptr<T> Circle(const Localizer* localizer, int exits) {
  auto phrase = std::make_unique<T>(localizer, SignSet(), "DE");
  phrase->distance = 100.0;
  phrase->maneuver.set_turn_kind(corvid::TURN_KIND_2);
  // The number of the exit to take: the fixture for the second exit passes 2 and the one for the
  // third passes 3.
  phrase->maneuver.set_field_7(exits);
  return phrase;
}

// The order here is the order of the sections in the golden files, so a new fixture shifts all
// that follow it. Each lambda states its return type because it builds a derived phrase and has to
// hand it over as a StepPhrase pointer to fit the function type.
std::vector<Fixture> Fixtures() {
  return {
      {"turn right onto a road",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<TurnPhrase>(l, SignSet(), 2, 2);
         p->onto_roads = rows.Set({{"Main St"}});
         return p;
       }},
      {"slight left at a crossing toward a place",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<TurnPhrase>(l, SignSet(), 1, 1);
         p->intersecting = rows.Intersection({{"Elm St"}});
         // The second value is the language of the name, which can differ from the language of the
         // sentence: a German place name appears in each rendered language.
         p->toward_roads = rows.Set({{"Bern", "de"}});
         return p;
       }},
      {"sharp right",
       [](const Localizer* l, NameRows&) -> std::unique_ptr<StepPhrase> {
         // The only turn here without any road, place or crossing, so it shows the bare sentence.
         return Step<TurnPhrase>(l, SignSet(), 3, 2);
       }},
      {"U-turn",
       [](const Localizer* l, NameRows&) -> std::unique_ptr<StepPhrase> {
         // The U-turn has a phrase type of its own, so kind and side stay 0.
         return Step<UTurnPhrase>(l, SignSet(), 0, 0);
       }},
      {"departure north on a road toward a place",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<DepartPhrase>(l, SignSet(), 0, 0);
         p->heading = 1;
         p->heading_known = true;
         p->start_roads = rows.Set({{"Main St"}});
         p->toward_roads = rows.Set({{"Bern", "de"}});
         return p;
       }},
      {"name change",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         // Unlike the four fixtures after it, this one goes through Step directly and sets no
         // maneuver, which gives the wording for a road that simply changes its name.
         auto p = Step<NameChangePhrase>(l, SignSet(), 1, 1);
         p->from_roads = rows.Set({{"Main St"}});
         p->onto_roads = rows.Set({{"Elm St"}});
         return p;
       }},
      // The road that turns is the subject of these sentences: a street name and a route
      // number in each place.
      {"name change at a slight left turn",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         return NameChangeAtTurn(l, rows, 1, 1, {"Main St"}, {"Elm St"});
       }},
      {"route number changes at a sharp right turn",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         // Route numbers are given the language "und", undetermined, and a flag that tells them
         // from street names. Both ends are numbers here; the next two fixtures mix a number with
         // a name in either order.
         return NameChangeAtTurn(l, rows, 3, 2, {"7", "und", kNameFlagRouteNumber},
                                 {"36", "und", kNameFlagRouteNumber});
       }},
      {"route number becomes a road at a left turn at a crossing",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         return NameChangeAtTurn(l, rows, 2, 1, {"7", "und", kNameFlagRouteNumber}, {"Main St"},
                                 "Oak St");
       }},
      {"road becomes a route number at a right turn at a crossing",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         return NameChangeAtTurn(l, rows, 2, 2, {"Main St"}, {"36", "und", kNameFlagRouteNumber},
                                 "Oak St");
       }},
      {"on-ramp after a right turn, merging",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<OnRampPhrase>(l, SignSet(), 2, 2);
         p->merge = true;
         p->target_roads = rows.Set({{"A1"}});
         p->first_roads = rows.Set({{"Main St"}});
         return p;
       }},
      {"exit 12 on the right for a sign toward a place",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<OffRampPhrase>(
             l, rows.Signs({{"Zurich", "de"}, {"Bern", "de", kNameFlagToward}}), 0, 2);
         // The exit number is passed as a flagged name among the roads, while the places on the
         // sign go in through the constructor.
         p->first_roads = rows.Set({{"12", "und", kNameFlagExitNumber}});
         p->exit_numbers_known = true;
         return p;
       }},
      {"keep left at a fork",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<KeepPhrase>(l, rows.Signs({{"Bern", "de", kNameFlagToward}}), 0, 1);
         p->fork = true;
         p->on_roads = rows.Set({{"A2"}});
         return p;
       }},
      {"merge",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         // The only fixture with side 3, neither of the values used for left and right.
         auto p = Step<MergePhrase>(l, SignSet(), 0, 3);
         p->onto_roads = rows.Set({{"A1"}});
         return p;
       }},
      {"named interchange, keep left",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<InterchangePhrase>(l, rows.Signs({{"Utrecht", "nl"}}), 0, 1);
         p->named = true;
         // The junction's name carries the same flag as the exit number of the ramp fixture above,
         // though it holds a name and not a number.
         p->interchange_names = rows.Set({{"Knooppunt Oudenrijn", "nl", kNameFlagExitNumber}});
         return p;
       }},
      {"interchange, keep right",
       [](const Localizer* l, NameRows&) -> std::unique_ptr<StepPhrase> {
         // The counterpart of the named interchange: no sign and no name, so the sentence has to
         // do without either.
         return Step<InterchangePhrase>(l, SignSet(), 0, 2);
       }},
      {"roundabout, second exit onto a road",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Circle<TrafficCirclePhrase>(l, 2);
         p->exit_roads = rows.Set({{"Main St"}});
         return p;
       }},
      {"named roundabout, third exit",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Circle<TrafficCirclePhrase>(l, 3);
         p->circle_name = rows.Set({{"Place Ronde"}});
         return p;
       }},
      {"ferry to a place",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<FerryPhrase>(l, SignSet(), 0, 0);
         p->ferry = true;
         p->line_names = rows.Set({{"Vlieland"}});
         p->destination = "Harlingen";
         return p;
       }},
      {"straight onto a route number",
       [](const Localizer* l, NameRows& rows) -> std::unique_ptr<StepPhrase> {
         auto p = Step<StraightPhrase>(l, SignSet(), 0, 0);
         p->onto_roads = rows.Set({{"7", "und", kNameFlagRouteNumber}});
         return p;
       }},
  };
}

std::string Text(const Localizer& localizer, const MessageWording& message) {
  return localizer.GetMessage(message);
}

// Puts the argument in place of the first "%1$s", which is four characters long. A pattern without
// that placeholder comes back unchanged.
std::string Filled(std::string pattern, const std::string& argument) {
  size_t at = pattern.find("%1$s");
  if (at != std::string::npos) pattern.replace(at, 4, argument);
  return pattern;
}

// The golden text of one language.
std::string Wording(const Language& language) {
  std::unique_ptr<EmbeddedResourceReader> reader = std::make_unique<EmbeddedResourceReader>();
  // Replaces the normal reader before the localizer takes ownership of it. The locale is still set
  // from the tag below, and only the catalog text comes from elsewhere.
  if (language.catalog != nullptr) reader = std::make_unique<OneCatalogReader>(language.catalog);
  Localizer localizer(std::move(reader));
  localizer.SetLocale(language.tag, language.region);
  // Takes the language code of the rules and not the tag, so zh-CN, zh-TW and zh-HK all use the
  // rules for zh.
  LanguageRules rules(language.rules, false);
  std::ostringstream out;
  // Declared ahead of the phrases, so it outlives each one built from it.
  NameRows rows;
  for (const Fixture& fixture : Fixtures()) {
    std::unique_ptr<StepPhrase> phrase = fixture.make(&localizer, rows);
    // Fills the `texts` array of the phrase, from which the lines below are printed.
    RenderPhraseTexts(phrase.get(), RenderRequest(), &rules, true);
    out << "# " << fixture.name << "\n" << phrase->texts[StepPhrase::kMarkup] << "\n";
    // A short form is printed only where there is one, so a form that newly appears or disappears
    // shows up as an added or missing line.
    if (!phrase->texts[StepPhrase::kShortMarkup].empty()) {
      out << "short: " << phrase->texts[StepPhrase::kShortMarkup] << "\n";
    }
    out << "spoken: " << phrase->texts[StepPhrase::kSpokenMarkup] << "\n";
    if (!phrase->texts[StepPhrase::kSpokenShortMarkup].empty()) {
      out << "spoken short: " << phrase->texts[StepPhrase::kSpokenShortMarkup] << "\n";
    }
  }

  out << "# notes and notices\n";
  // As a route part's description formats its distances, in metric units.
  std::unique_ptr<FormattingContext> formatting = NewDescriptionFormattingContext(&localizer, 0);
  RenderRequest toll_request;
  // The request holds a plain pointer, so `formatting` has to stay alive for as long as the
  // request is used.
  toll_request.formatting_context = formatting.get();
  // The notice has two wordings, one for entering a zone and one for the other case, and both are
  // rendered with the same distance of 300.
  for (bool entering : {true, false}) {
    TollZonePhrase toll(&localizer);
    toll.entering = entering;
    toll.distance = 300;
    std::string text;
    toll.RenderText(toll_request, &text);
    out << text << "\n";
  }
  // The country's name comes from the table in the language itself, since the catalog message has
  // only a placeholder for it.
  std::string border = Filled(Text(localizer, kMessageNoteEntering), language.netherlands);
  // German needs a different preposition for some countries. The step comes after filling because
  // it works on the finished sentence, with the country's name in it.
  if (std::string(language.rules) == "de") ApplyGermanCountryPrepositions(&border);
  out << border << "\n";
  // These messages are printed just as the catalog holds them, with nothing filled in. The
  // pointers avoid copying the constants into the list.
  for (const MessageWording* message : {&kMessageNoteToll, &kMessageNoteDestinationRight,
                                        &kMessageNoticeTolls, &kMessageNoticeFerry,
                                        &kMessageNoticeCountryBorders}) {
    out << Text(localizer, *message) << "\n";
  }

  out << "# distances\n";
  DistancePhraseContext context;
  context.request.flag = 1;
  context.request.variant = kGuidanceVariant;
  context.localizer = &localizer;
  // Mode 0 gives metric distances. The context keeps only the address of the rules and is switched
  // to the other mode further down.
  context.rounding = &DistanceRulesForUnitsMode(0);
  // Covers whole and half kilometres, a larger distance and one below a kilometre. Each is
  // described first with a road name and then without.
  for (double meters : {1000.0, 1500.0, 2000.0, 5000.0, 22000.0, 400.0}) {
    for (bool named : {true, false}) {
      auto phrase = Step<TurnPhrase>(&localizer, SignSet(), 2, 2);
      // Overrides the 100 m that Step has set.
      phrase->distance = meters;
      if (named) phrase->onto_roads = rows.Set({{"Main St"}});
      PhraseRecord record;
      // The record doesn't own the phrase. The phrase is declared first and so is destroyed after
      // the record.
      record.phrase = phrase.get();
      out << DescribeDistanceWithRoads(context, record) << "\n";
    }
  }
  // From here on the same context describes distances in miles: 1609.344 m is one mile, 8046.72 m
  // is five, and 400 m is just under a quarter of a mile.
  context.rounding = &DistanceRulesForUnitsMode(1);
  for (double meters : {400.0, 1609.344, 8046.72}) {
    auto phrase = Step<TurnPhrase>(&localizer, SignSet(), 2, 2);
    phrase->distance = meters;
    PhraseRecord record;
    record.phrase = phrase.get();
    out << DescribeDistanceWithRoads(context, record) << "\n";
  }
  // Half a mile, on a route number and without a road.
  for (bool named : {true, false}) {
    auto phrase = Step<TurnPhrase>(&localizer, SignSet(), 2, 2);
    phrase->distance = 804.672;
    if (named) phrase->onto_roads = rows.Set({{"7", "und", kNameFlagRouteNumber}});
    PhraseRecord record;
    record.phrase = phrase.get();
    out << DescribeDistanceWithRoads(context, record) << "\n";
  }
  return out.str();
}

TEST(TranslationsTest, EveryLanguageMatchesItsGoldenWording) {
  // Only the presence of the variable counts, so setting it to 0 or to nothing also switches to
  // writing.
  const bool write = std::getenv("ZUD_WRITE_GOLDENS") != nullptr;
  for (const Language& language : kLanguages) {
    // The region ALL adds nothing to the file name: "es" gives es.txt, while "es" with region 419
    // gives es_419.txt.
    const std::string regional =
        std::string(language.region) == "ALL" ? "" : std::string("_") + language.region;
    const std::string path = std::string(ZUD_DESCRIBER_TESTDATA) + "/wording/" + language.tag +
                             regional + ".txt";
    const std::string wording = Wording(language);
    if (write) {
      // Binary mode here and in the reading below keeps line ends as they are, so the files are
      // the same on each platform. The temporary stream closes at the end of the statement.
      std::ofstream(path, std::ios::binary) << wording;
      // A writing run compares nothing, so its passing says nothing about the wording. The changes
      // show up as differences in the written files.
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    // A golden that can't be opened ends the whole test at that language, while a difference in
    // wording is reported and the remaining languages are still compared.
    ASSERT_TRUE(in.good()) << path;
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(wording, golden.str()) << language.tag;
  }
}

}  // namespace
}  // namespace zud
