/*
 * Builds the table that drives the configuration update to 0.18 and hands out one shared copy of
 * it. An entry pairs a position in the old file with the questions whose answers go there, and
 * says whether the old line at that position is dropped. The questions are asked in the order of
 * the table and their answers written in that same order, so the table fixes both the dialogue and
 * the layout of the new file. Two entries replace a line, while the other two add 1 and 45 lines,
 * which makes the new file 46 lines longer: 148 old lines become 194.
 */
#include "converter/options_018.h"

namespace quorvex {

// Each insertion is keyed on the old line number that puts option N on line N of the new file:
// options 12 and 53 replace their lines, option 132 goes in front of the old line 132, and the
// block goes in front of the old line 148, which the added line of option 132 has moved to line
// 149, where the block begins. Options 160 to 162 are not asked: a file that reads them there holds
// the options already.
const OptionTable& optionsOf018() {
  static const OptionTable table = {
      {12, /*dropsOldLine=*/true,
       {
           nameOption(12, "Name of Challenges place [Default is Anchor road]", "Anchor road"),
       }},
      {53, /*dropsOldLine=*/true,
       {
           numberOption(53,
                        {"Allow Victor to take defeated players Hand equipment  (2 is default).", "",
                         "0 = Not allowed", "1 = Take both", "2 = Left only", "3 = Right only",
                         "4 = Random Left/Right", "5 = Random Left/Right/Both",
                         "6 = Random Left/Right/Both/None", ""},
                        0, 6, /*defaultNumber=*/2),
       }},
      {132, /*dropsOldLine=*/false,
       {
           numberOption(132, {"Max # of Quests a player may complete / day (0-9999, default is 5)"},
                        0, 9999, /*defaultNumber=*/5),
       }},
      // Options 149 to 193: one block of 45 lines.
      {148, /*dropsOldLine=*/false,
       {
           yesNoOption(149, "Resurrect King when Castle is infiltrated", 'Y'),
           numberOption(150, {"Max # of Wrestling Matches a player may go / day (1-15, default is 5)"},
                        1, 15, /*defaultNumber=*/5),
           yesNoOption(151, "Allow the King to close shops", 'Y'),
           numberOption(152,
                        {"Punish player who drops carrier (0-1, default is 0)",
                         " (1=player is not allowed to play more that day)"},
                        0, 1, /*defaultNumber=*/0),
           yesNoOption(153, "Allow the NPCs to marry and have kids", 'Y'),
           yesNoOption(154, "Allow players to visit the Steroid Shop", 'Y'),
           yesNoOption(155, "Allow players to visit the Whore house", 'Y'),
           yesNoOption(156, "Allow players to visit the Drug Palace", 'Y'),
           yesNoOption(157, "Allow players murder Innocent people", 'Y'),
           yesNoOption(158, "Put player opinions of the KING in the news-paper", 'Y'),
           yesNoOption(159, "Allow fake players to Enter the game", 'Y', "2", "0"),
           fixedOption(160, "gold"),
           fixedOption(161, "coin"),
           fixedOption(162, "coins"),
           numberOption(163, {"How many songs should Bards be able to sing/day (0-50, default is 5)"},
                        0, 50, /*defaultNumber=*/5),
           yesNoOption(164, "Log Immortals entering the game in the news-paper", 'Y'),
           nameOption(165, "Name of the Bartender serving at Orbs Bar [Default is Sly]", "Sly"),
           numberOption(166, {"Minimum Age to Marry (0-5000, default is 18)"},
                        0, 5000, /*defaultNumber=*/18),
           nameOption(167, "Name of Bobs Beer Hut [Default is Bobs Beer]", "Bobs Beer"),
           nameOption(168, "Name of the Bartender serving at Bobs Beer [Default is Bob]", "Bob"),
           nameOption(169, "Name of Bishop [Default is Jakobinus]", "Jakobinus"),
           nameOption(170, "Name of Gossip-monger at Love corner [Default is Lydia]", "Lydia"),
           nameOption(171, "Name of Bartender at Bobs Beer [Default is Ted]", "Ted"),
           nameOption(172, "Name of Masseur at the Gym [Default is Hazzan]", "Hazzan"),
           numberOption(173,
                        {"Put Relation Changes in the News (0-1, default is 1)", "(0=No, 1=Yes)"},
                        0, 1, /*defaultNumber=*/1),
           numberOption(174, {"Maximum Number of Children a Player can have (0-300, default is 25)"},
                        0, 300, /*defaultNumber=*/25),
           numberOption(175, {"Maximum Number of Children an NPC can have (0-300, default is 25)"},
                        0, 300, /*defaultNumber=*/25),
           numberOption(176, {"Escape Attempts from Prison / Day (0-250, default is 3)"},
                        0, 250, /*defaultNumber=*/3),
           yesNoOption(177, "Allow players to view game settings", 'Y'),
           numberOption(178, {"Minutes of inactivity before a player is disconnected (0-900, default is 15)"},
                        0, 900, /*defaultNumber=*/15),
           nameOption(179, "Name of Steroid Shop-Keeper [Default is Rand the Human]", "Rand the Human"),
           nameOption(180, "Name of Steroid Shop-Keeper [Default is Ordlof]", "Ordlof"),
           numberOption(181, {"Max Attempts to Tame Bear in Uman Caves (0-128, default is 5)"},
                        0, 128, /*defaultNumber=*/5),
           yesNoOption(182, "Allow Computer Players to usurp the Royal Throne", 'Y'),
           numberOption(183, {"Allow the King to feed the wolves with how many children per day (0-5, default is 1)"},
                        0, 5, /*defaultNumber=*/1),
           numberOption(184, {"Allow the King to ban/dissolve how many marriages per day (0-15, default is 1)"},
                        0, 15, /*defaultNumber=*/1),
           numberOption(185, {"Allow the King to put how many kids in the Royal Orphanage per day (0-5, default is 1)"},
                        0, 5, /*defaultNumber=*/1),
           yesNoOption(186, "Allow NPCs to interact/belive in the Gods", 'Y'),
           colourOption(187, "Color of Gods (Default is LightGreen)", "LightGreen"),
           yesNoOption(188, "Allow Fake Players to be chatty", 'Y'),
           numberOption(189, {"How many Intimacy Acts should a player be allowed per day (0-999, default is 10)"},
                        0, 999, /*defaultNumber=*/10),
           yesNoOption(190, "Allow Homo-Sexual Relations/Marriages", 'N'),
           numberOption(191, {"How many Resurrections should a player be allowed per day (0-60000, default is 3)"},
                        0, 60000, /*defaultNumber=*/3),
           yesNoOption(192, "Allow Players to have both Immortal and Mortal characters", 'N'),
           numberOption(193, {"How many days should the females be pregnant (0-300, default is 5)"},
                        0, 300, /*defaultNumber=*/5),
       }},
  };
  // The table is a function-local static: it is built during the first call, later calls return
  // the same object, and the reference stays valid until the program's static objects are
  // destroyed. Being const, it can be read by several callers without one changing it for another.
  // Code that runs during the destruction of other static objects must not count on it still being
  // there.
  return table;
}

}  // namespace quorvex
