/*
 * Keeps the fixed table of time-zone ids and derives two name lists from it. The constructor
 * copies the table into ids_, filters out the numbers in kRepeatedNumbers to get canonical_, then
 * adds the alias names to a copy of that and sorts it to get all_. IdOf reads ids_ by number,
 * while GetTimeZoneIds returns a copy of one of the two lists. All the work is done once, when
 * GetInstance first runs BuildTimeZones through OnceInit; after that the object is reachable only
 * as const.
 */
#include "i18n/identifiers/time_zones.h"

#include <algorithm>

#include "base/logging.h"
#include "base/port/once.h"

namespace zud {
namespace {

// Index is the time-zone number.
const char* const kZoneIds[TimeZones::kNumberCount] = {
    "Etc/Unknown", "America/Los_Angeles", "Africa/Abidjan", "Africa/Accra", "Africa/Addis_Ababa",
    "Africa/Algiers", "Africa/Asmera", "Africa/Bamako", "Africa/Bangui", "Africa/Banjul",
    "Africa/Bissau", "Africa/Blantyre", "Africa/Brazzaville", "Africa/Bujumbura", "Africa/Cairo",
    "Africa/Casablanca", "Africa/Ceuta", "Africa/Conakry", "Africa/Dakar", "Africa/Dar_es_Salaam",
    "Africa/Djibouti", "Africa/Douala", "Africa/El_Aaiun", "Africa/Freetown", "Africa/Gaborone",
    "Africa/Harare", "Africa/Johannesburg", "Africa/Kampala", "Africa/Khartoum", "Africa/Kigali",
    "Africa/Kinshasa", "Africa/Lagos", "Africa/Libreville", "Africa/Lome", "Africa/Luanda",
    "Africa/Lubumbashi", "Africa/Lusaka", "Africa/Malabo", "Africa/Maputo", "Africa/Maseru",
    "Africa/Mbabane", "Africa/Mogadishu", "Africa/Monrovia", "Africa/Nairobi", "Africa/Ndjamena",
    "Africa/Niamey", "Africa/Nouakchott", "Africa/Ouagadougou", "Africa/Porto-Novo",
    "Africa/Sao_Tome", "Africa/Bamako", "Africa/Tripoli", "Africa/Tunis", "Africa/Windhoek",
    "America/Adak", "America/Anchorage", "America/Anguilla", "America/Antigua",
    "America/Araguaina", "America/Buenos_Aires", "America/Catamarca", "America/Catamarca",
    "America/Cordoba", "America/Jujuy", "America/Argentina/La_Rioja", "America/Mendoza",
    "America/Argentina/Rio_Gallegos", "America/Argentina/San_Juan", "America/Argentina/Tucuman",
    "America/Argentina/Ushuaia", "America/Aruba", "America/Asuncion", "America/Bahia",
    "America/Barbados", "America/Belem", "America/Belize", "America/Boa_Vista", "America/Bogota",
    "America/Boise", "America/Cambridge_Bay", "America/Campo_Grande", "America/Cancun",
    "America/Caracas", "America/Cayenne", "America/Cayman", "America/Chicago", "America/Chihuahua",
    "America/Costa_Rica", "America/Cuiaba", "America/Curacao", "America/Danmarkshavn",
    "America/Dawson", "America/Dawson_Creek", "America/Denver", "America/Detroit",
    "America/Dominica", "America/Edmonton", "America/Eirunepe", "America/El_Salvador",
    "America/Fortaleza", "America/Glace_Bay", "America/Godthab", "America/Goose_Bay",
    "America/Grand_Turk", "America/Grenada", "America/Guadeloupe", "America/Guatemala",
    "America/Guayaquil", "America/Guyana", "America/Halifax", "America/Havana",
    "America/Hermosillo", "America/Indianapolis", "America/Indiana/Knox",
    "America/Indiana/Marengo", "America/Indianapolis", "America/Indiana/Vevay", "America/Inuvik",
    "America/Iqaluit", "America/Jamaica", "America/Juneau", "America/Louisville",
    "America/Kentucky/Monticello", "America/La_Paz", "America/Lima", "America/Louisville",
    "America/Maceio", "America/Managua", "America/Manaus", "America/Martinique",
    "America/Mazatlan", "America/Menominee", "America/Merida", "America/Mexico_City",
    "America/Miquelon", "America/Monterrey", "America/Montevideo", "America/Montreal",
    "America/Montserrat", "America/Nassau", "America/New_York", "America/Nipigon", "America/Nome",
    "America/Noronha", "America/North_Dakota/Center", "America/Panama", "America/Pangnirtung",
    "America/Paramaribo", "America/Phoenix", "America/Port-au-Prince", "America/Port_of_Spain",
    "America/Porto_Velho", "America/Puerto_Rico", "America/Rainy_River", "America/Rankin_Inlet",
    "America/Recife", "America/Regina", "America/Rio_Branco", "America/Santiago",
    "America/Santo_Domingo", "America/Sao_Paulo", "America/Scoresbysund", "America/Denver",
    "America/St_Johns", "America/St_Kitts", "America/St_Lucia", "America/St_Thomas",
    "America/St_Vincent", "America/Swift_Current", "America/Tegucigalpa", "America/Thule",
    "America/Thunder_Bay", "America/Tijuana", "America/Toronto", "America/Tortola",
    "America/Vancouver", "America/Whitehorse", "America/Winnipeg", "America/Yakutat",
    "America/Yellowknife", "Antarctica/Casey", "Antarctica/Davis", "Antarctica/DumontDUrville",
    "Antarctica/Mawson", "Antarctica/McMurdo", "Antarctica/Palmer", "Antarctica/Rothera",
    "Pacific/Auckland", "Antarctica/Syowa", "Antarctica/Vostok", "Arctic/Longyearbyen",
    "Asia/Aden", "Asia/Almaty", "Asia/Amman", "Asia/Anadyr", "Asia/Aqtau", "Asia/Aqtobe",
    "Asia/Ashgabat", "Asia/Baghdad", "Asia/Bahrain", "Asia/Baku", "Asia/Bangkok", "Asia/Beirut",
    "Asia/Bishkek", "Asia/Brunei", "Asia/Calcutta", "Asia/Choibalsan", "Asia/Shanghai",
    "Asia/Colombo", "Asia/Damascus", "Asia/Dhaka", "Asia/Dili", "Asia/Dubai", "Asia/Dushanbe",
    "Asia/Gaza", "Asia/Shanghai", "Asia/Hong_Kong", "Asia/Hovd", "Asia/Irkutsk", "Europe/Istanbul",
    "Asia/Jakarta", "Asia/Jayapura", "Asia/Jerusalem", "Asia/Kabul", "Asia/Kamchatka",
    "Asia/Karachi", "Asia/Urumqi", "Asia/Katmandu", "Asia/Krasnoyarsk", "Asia/Kuala_Lumpur",
    "Asia/Kuching", "Asia/Kuwait", "Asia/Macau", "Asia/Magadan", "Asia/Makassar", "Asia/Manila",
    "Asia/Muscat", "Asia/Nicosia", "Asia/Novosibirsk", "Asia/Omsk", "Asia/Oral", "Asia/Phnom_Penh",
    "Asia/Pontianak", "Asia/Pyongyang", "Asia/Qatar", "Asia/Qyzylorda", "Asia/Rangoon",
    "Asia/Riyadh", "Asia/Saigon", "Asia/Sakhalin", "Asia/Samarkand", "Asia/Seoul", "Asia/Shanghai",
    "Asia/Singapore", "Asia/Taipei", "Asia/Tashkent", "Asia/Tbilisi", "Asia/Tehran",
    "Asia/Thimphu", "Asia/Tokyo", "Asia/Ulaanbaatar", "Asia/Urumqi", "Asia/Vientiane",
    "Asia/Vladivostok", "Asia/Yakutsk", "Asia/Yekaterinburg", "Asia/Yerevan", "Atlantic/Azores",
    "Atlantic/Bermuda", "Atlantic/Canary", "Atlantic/Cape_Verde", "Atlantic/Faeroe",
    "Arctic/Longyearbyen", "Atlantic/Madeira", "Atlantic/Reykjavik", "Atlantic/South_Georgia",
    "Atlantic/Stanley", "Atlantic/St_Helena", "Australia/Adelaide", "Australia/Brisbane",
    "Australia/Broken_Hill", "Australia/Darwin", "Australia/Hobart", "Australia/Lindeman",
    "Australia/Lord_Howe", "Australia/Melbourne", "Australia/Perth", "Australia/Sydney",
    "Europe/Amsterdam", "Europe/Andorra", "Europe/Athens", "Europe/London", "Europe/Belgrade",
    "Europe/Berlin", "Europe/Bratislava", "Europe/Brussels", "Europe/Bucharest", "Europe/Budapest",
    "Europe/Chisinau", "Europe/Copenhagen", "Europe/Dublin", "Europe/Gibraltar", "Europe/Helsinki",
    "Europe/Istanbul", "Europe/Kaliningrad", "Europe/Kiev", "Europe/Lisbon", "Europe/Ljubljana",
    "Europe/London", "Europe/Luxembourg", "Europe/Madrid", "Europe/Malta", "Europe/Mariehamn",
    "Europe/Minsk", "Europe/Monaco", "Europe/Moscow", "Asia/Nicosia", "Europe/Oslo",
    "Europe/Paris", "Europe/Prague", "Europe/Riga", "Europe/Rome", "Europe/Samara",
    "Europe/San_Marino", "Europe/Sarajevo", "Europe/Simferopol", "Europe/Skopje", "Europe/Sofia",
    "Europe/Stockholm", "Europe/Tallinn", "Europe/Tirane", "Europe/Uzhgorod", "Europe/Vaduz",
    "Europe/Vatican", "Europe/Vienna", "Europe/Vilnius", "Europe/Warsaw", "Europe/Zagreb",
    "Europe/Zaporozhye", "Europe/Zurich", "Indian/Antananarivo", "Indian/Chagos",
    "Indian/Christmas", "Indian/Cocos", "Indian/Comoro", "Indian/Kerguelen", "Indian/Mahe",
    "Indian/Maldives", "Indian/Mauritius", "Indian/Mayotte", "Indian/Reunion", "Pacific/Apia",
    "Pacific/Auckland", "Pacific/Chatham", "Pacific/Easter", "Pacific/Efate", "Pacific/Enderbury",
    "Pacific/Fakaofo", "Pacific/Fiji", "Pacific/Funafuti", "Pacific/Galapagos", "Pacific/Gambier",
    "Pacific/Guadalcanal", "Pacific/Guam", "Pacific/Honolulu", "Pacific/Johnston",
    "Pacific/Kiritimati", "Pacific/Kosrae", "Pacific/Kwajalein", "Pacific/Majuro",
    "Pacific/Marquesas", "Pacific/Midway", "Pacific/Nauru", "Pacific/Niue", "Pacific/Norfolk",
    "Pacific/Noumea", "Pacific/Pago_Pago", "Pacific/Palau", "Pacific/Pitcairn", "Pacific/Ponape",
    "Pacific/Port_Moresby", "Pacific/Rarotonga", "Pacific/Saipan", "Pacific/Tahiti",
    "Pacific/Tarawa", "Pacific/Tongatapu", "Pacific/Truk", "Pacific/Wake", "Pacific/Wallis",
    "Pacific/Truk", "America/Coral_Harbour", "Australia/Currie", "Etc/GMT-14", "Etc/GMT-13",
    "Etc/GMT-12", "Etc/GMT-11", "Etc/GMT-10", "Etc/GMT-9", "Etc/GMT-8", "Etc/GMT-7", "Etc/GMT-6",
    "Etc/GMT-5", "Etc/GMT-4", "Etc/GMT-3", "Etc/GMT-2", "Etc/GMT-1", "Etc/GMT", "Etc/GMT+1",
    "Etc/GMT+2", "Etc/GMT+3", "Etc/GMT+4", "Etc/GMT+5", "Etc/GMT+6", "Etc/GMT+7", "Etc/GMT+8",
    "Etc/GMT+9", "Etc/GMT+10", "Etc/GMT+11", "Etc/GMT+12", "America/North_Dakota/New_Salem",
    "America/Indiana/Petersburg", "America/Indiana/Vincennes", "America/Moncton",
    "America/Blanc-Sablon", "Europe/Guernsey", "Europe/Isle_of_Man", "Europe/Jersey",
    "Europe/Podgorica", "Europe/Volgograd", "America/Indiana/Winamac", "Australia/Eucla",
    "America/Indiana/Tell_City", "America/Resolute", "America/Argentina/San_Luis",
    "America/Santarem", "America/Argentina/Salta", "America/Bahia_Banderas", "America/Marigot",
    "America/Matamoros", "America/Ojinaga", "America/Santa_Isabel", "America/St_Barthelemy",
    "Antarctica/Macquarie", "Asia/Novokuznetsk", "Africa/Juba", "America/Metlakatla",
    "America/North_Dakota/Beulah", "America/Sitka", "Asia/Hebron", "America/Creston",
    "America/Kralendijk", "America/Lower_Princes", "Antarctica/Troll", "Asia/Khandyga",
    "Asia/Ust-Nera", "Europe/Busingen", "Asia/Chita", "Asia/Srednekolymsk",
};

// Numbers whose id also stands at another number; CANONICAL leaves them out.
const int kRepeatedNumbers[] = {50, 61, 112, 121, 162, 187, 207, 215, 219, 226, 272, 291, 316, 389};

// Further names of zones, listed by ALL.
const char* const kAliasNames[] = {
    "Africa/Asmara", "Africa/Timbuktu", "America/Argentina/Buenos_Aires",
    "America/Argentina/Catamarca", "America/Argentina/ComodRivadavia", "America/Argentina/Cordoba",
    "America/Argentina/Jujuy", "America/Argentina/Mendoza", "America/Atikokan", "America/Atka",
    "America/Ensenada", "America/Fort_Wayne", "America/Indiana/Indianapolis",
    "America/Kentucky/Louisville", "America/Knox_IN", "America/Porto_Acre", "America/Rosario",
    "America/Shiprock", "America/Virgin", "Antarctica/South_Pole", "Asia/Ashkhabad",
    "Asia/Chongqing", "Asia/Chungking", "Asia/Dacca", "Asia/Harbin", "Asia/Ho_Chi_Minh",
    "Asia/Istanbul", "Asia/Kashgar", "Asia/Kathmandu", "Asia/Kolkata", "Asia/Macao",
    "Asia/Tel_Aviv", "Asia/Thimbu", "Asia/Ujung_Pandang", "Asia/Ulan_Bator", "Atlantic/Faroe",
    "Atlantic/Jan_Mayen", "Australia/ACT", "Australia/Canberra", "Australia/LHI", "Australia/NSW",
    "Australia/North", "Australia/Queensland", "Australia/South", "Australia/Tasmania",
    "Australia/Victoria", "Australia/West", "Australia/Yancowinna", "Brazil/Acre",
    "Brazil/DeNoronha", "Brazil/East", "Brazil/West", "CST6CDT", "Canada/Atlantic",
    "Canada/Central", "Canada/East-Saskatchewan", "Canada/Eastern", "Canada/Mountain",
    "Canada/Newfoundland", "Canada/Pacific", "Canada/Saskatchewan", "Canada/Yukon",
    "Chile/Continental", "Chile/EasterIsland", "Cuba", "EST", "EST5EDT", "Egypt", "Eire",
    "Etc/GMT+0", "Etc/GMT-0", "Etc/GMT0", "Etc/Greenwich", "Etc/UCT", "Etc/UTC", "Etc/Universal",
    "Etc/Zulu", "Europe/Belfast", "Europe/Nicosia", "Europe/Tiraspol", "GB", "GB-Eire", "GMT",
    "GMT+0", "GMT-0", "GMT0", "Greenwich", "HST", "Hongkong", "Iceland", "Iran", "Israel",
    "Jamaica", "Japan", "Kwajalein", "Libya", "MST", "MST7MDT", "Mexico/BajaNorte",
    "Mexico/BajaSur", "Mexico/General", "NZ", "NZ-CHAT", "Navajo", "PRC", "PST8PDT",
    "Pacific/Chuuk", "Pacific/Pohnpei", "Pacific/Samoa", "Pacific/Yap", "Poland", "Portugal",
    "ROC", "ROK", "Singapore", "SystemV/AST4", "SystemV/AST4ADT", "SystemV/CST6",
    "SystemV/CST6CDT", "SystemV/EST5", "SystemV/EST5EDT", "SystemV/HST10", "SystemV/MST7",
    "SystemV/MST7MDT", "SystemV/PST8", "SystemV/PST8PDT", "SystemV/YST9", "SystemV/YST9YDT",
    "Turkey", "UCT", "US/Alaska", "US/Aleutian", "US/Arizona", "US/Central", "US/East-Indiana",
    "US/Eastern", "US/Hawaii", "US/Indiana-Starke", "US/Michigan", "US/Mountain", "US/Pacific",
    "US/Pacific-New", "US/Samoa", "UTC", "Universal", "W-SU", "Zulu",
};

// Guards the single run of BuildTimeZones; it has to start as kOnceIdle so that the first
// GetInstance call does the building.
OnceWord zones_once{kOnceIdle};
// Null until BuildTimeZones has run, so it is to be read only after OnceInit has returned, as
// GetInstance does.
const TimeZones* zones = nullptr;

}  // namespace

// Stands outside the unnamed namespace on purpose: the header befriends zud::BuildTimeZones, and
// that friendship is what lets it call the private constructor. Moved inside, it would be a
// different function without that access, and the code would not compile.
void BuildTimeZones() { zones = new TimeZones(); }

const TimeZones& TimeZones::GetInstance() {
  // Callers may come from several threads, so each call goes through the once word instead of
  // testing the pointer. After the first build this only confirms that the object is ready.
  OnceInit(&zones_once, BuildTimeZones);
  // The object is never deleted, so this reference, and those that IdOf returns, stay valid until
  // the process ends, even in code that runs during static destruction.
  return *zones;
}

// Copying the C strings into std::string lets IdOf return references instead of building a string
// per call. The array bound is kNumberCount, so too many ids fail to compile, but too few would
// leave null pointers at the end, and making a std::string from null is undefined. A new id
// therefore goes at the end, together with a larger kNumberCount, which also keeps the existing
// numbers unchanged.
TimeZones::TimeZones() : ids_(kZoneIds, kZoneIds + kNumberCount) {
  // Walks the numbers in ascending order, which is what gives canonical_ its number order, with
  // "Etc/Unknown" first and the id of 457 last.
  for (int i = 0; i < kNumberCount; ++i) {
    // Which copy of a repeated id stays is decided by the table, not by which comes first. Number
    // 50 is dropped in favour of the earlier 7, but 187 is dropped in favour of the later 352, so
    // "Pacific/Auckland" appears at the later place. Replacing this test with a check for ids
    // already seen would keep the same set of names but change their order. A new number that
    // repeats an id has to be added to kRepeatedNumbers, or the id would be listed twice.
    if (std::find(std::begin(kRepeatedNumbers), std::end(kRepeatedNumbers), i) ==
        std::end(kRepeatedNumbers)) {
      // Positions in canonical_ stop matching zone numbers after the first dropped one: number 49
      // is at index 49, but 51 is at index 50 and 457 at index 443. Use IdOf, not an index into
      // this list, to turn a number into an id.
      canonical_.push_back(ids_[i]);
    }
  }
  // Has to come after the loop, since it copies the finished list. Working on a copy keeps
  // canonical_ in number order when all_ is sorted below.
  all_ = canonical_;
  // The 444 distinct ids and 147 aliases make 591 names. Nothing here removes duplicates, so an
  // alias must not repeat another alias or an id from kZoneIds. Aliases are added as names only:
  // no link to a zone number is kept, and IdOf never returns one unless it is also in kZoneIds.
  all_.insert(all_.end(), std::begin(kAliasNames), std::end(kAliasNames));
  // std::string compares by byte value, not by any language's rules. Upper case sorts before lower
  // case, so "Etc/UTC" comes before "Etc/Universal", and signs sort before digits, giving "GMT",
  // "GMT+0", "GMT-0", "GMT0". Callers can run a binary search on the result with the default
  // comparison.
  std::sort(all_.begin(), all_.end());
}

// Takes 64 bits so that a number from outside can be passed without being narrowed first.
// Narrowing to 32 bits could turn 4294967297 into 1 and name Los Angeles; here it is out of range
// and gives "Etc/Unknown".
const std::string& TimeZones::IdOf(int64_t number) const {
  // Both ends need the test, because vector indexing does no bounds check and a negative number
  // would convert to a huge unsigned index. The number 458 equals the count and is already
  // outside. A caller cannot tell a bad number from 0 by the result, as both give ids_[0].
  if (number < 0 || number >= kNumberCount) return ids_[0];
  // Repeated numbers are answered here like any others: 50 and 7 both give "Africa/Bamako". The
  // filtering in the constructor affects only the lists.
  return ids_[number];
}

// Returns by value, so the caller may sort or edit its list without touching the shared one. Each
// call copies several hundred strings, so a caller that needs the list often does better to keep
// it.
std::vector<std::string> TimeZones::GetTimeZoneIds(Filter filter) const {
  if (filter == TimeZones::CANONICAL) return canonical_;
  // CANONICAL has already returned, so this stops the process on anything but ALL, such as a 2
  // cast to Filter. A filter added to the enum needs its own branch above this line.
  CHECK(filter == TimeZones::ALL);
  return all_;
}

}  // namespace zud
