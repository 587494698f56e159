// The texts of the interactive program as the tests expect them, in its Shift_JIS bytes: the
// pieces that transcripts are built from.
#pragma once

#include <string>

inline const std::string BEL = "\a";   // the bell of a faulty line or a refused answer
inline const std::string P = "Velt>";  // the command prompt
inline const std::string ERR = "\nError ! ...help? -> Type HELP or ?\n\n";  // a faulty line

inline const std::string HELP_SCREEN =
    "\nコマンド説明-------------------------------------------------------------------\n"
    "オプション                 :    p -> Pi型, t -> T型, f -> ファイル出力\n"
    "設計をする                 ->   design <[Z:port1][Z:port2][ATT-Level]> [-ptf]\n"
    "過去の設計値を表示する     ->   history [-f]\n"
    "直前の設計値を表示する     ->   !! [-f]\n"
    "ｎ個目の設計値を表示する   ->   !n [-f]\n"
    "メモリをリセットする       ->   reset\n"
    "図を表示する               ->   fig [-pt]\n"
    "ヘルプを表示する           ->   help or ?\n"
    "MS-DOSコマンド･ライン      ->   dos\n"
    "終了する                   ->   bye or q\n"
    "-------------------------------------------------------------------------------\n\n";
inline const std::string STARTUP = "Ｖｅｌｔ Version 1.1\n" + HELP_SCREEN + P;
inline const std::string CLOSING = "\nＶｅｌｔ Version 1.1 を終了します.\n\n";
inline const std::string READ_FAILED = "\nError ! : コマンドの取得に失敗しました.\n\n";

// design's questions: the heading, then the three prompts as one run of text.
inline const std::string HEADER = "\n\n以下のパラメータを入力してください.\n\n";
inline const std::string ASK =
    " Input impedance Z1(ohm) ( port 1 ) > "
    "Output impedance Z2(ohm) ( port 2 ) > "
    "         Power Attenuate Level (dB) > ";

// The history store.
inline const std::string NO_PAST = "\nWarning ! : 過去の設計値がありません.\n\n";
inline const std::string NO_SUCH = "\nError ! : 指定の設計値がありません.\n\n";
inline const std::string CAUTION = "\nCaution ! : 設計数が20個になりました.\n\n";

// The report file.
inline const std::string OPEN_FAILED =
    "\nVELTOUT.ATT : ファイルをオープンできません.\n"
    "Ｖｅｌｔ Version 1.1 を強制終了します.....\n\n";
inline const std::string WRITE_FAILED = "\nError ! : ファイルへの書き込みに失敗しました.\n\n";

// The two circuit figures as the screen shows them; each caption ends in its two Shift_JIS bytes.
inline const std::string T_FIGURE =
    "\n"
    "    \t        IN -----[ R 1 ]-----*-----[ R 2 ]-----OUT\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t( port1:Z1 )             [ R 3 ]             ( port2:Z2 )\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t        GND-----------------*-----------------GND\n"
    "    \t                           \x82\x73\x8c\x5e\n"
    "\n";
inline const std::string PI_FIGURE =
    "\n"
    "    \t        IN --------*-----[ R 3 ]-----*--------OUT\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t( port1:Z1 )    [ R 1 ]           [ R 2 ]    ( port2:Z2 )\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t        GND--------*-----------------*--------GND\n"
    "    \t                           \x83\xce\x8c\x5e\n"
    "\n";
