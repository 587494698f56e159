#include "common/messages.h"

#include <new>

#include "common/output.h"

const char MSG_GENERIC_ERROR[] = "\nError ! ...help? -> Type HELP or ?\n\n";
const char MSG_READ_FAILED[] = "\nError ! : コマンドの取得に失敗しました.\n\n";
const char MSG_CLOSING[] = "\nＶｅｌｔ Version 1.1 を終了します.\n\n";
const char MSG_FORCED_END[] = "Ｖｅｌｔ Version 1.1 を強制終了します.....\n\n";
const char MSG_INTERNAL_ERROR[] = "\nInternal Error ! : Ｖｅｌｔ内部でエラーが発生しました.\n";
const char MSG_NO_MEMORY[] = "\nＶｅｌｔ Version 1.1 メモリが足りません.\n\n";
// No bell before it: the bell would go to the stream that failed.
const char MSG_STDOUT_FAILED[] = "\nError ! : 標準出力への書き込みに失敗しました.\n\n";
const char MSG_NO_PAST_DESIGNS[] = "\nWarning ! : 過去の設計値がありません.\n\n";
const char MSG_NO_SUCH_DESIGN[] = "\nError ! : 指定の設計値がありません.\n\n";
const char PROMPT[] = "Velt>";

std::uint8_t err_exist = 0;

void outbeep() {
    out_write(OUT_STDOUT, "\a", 1);
}

void show_error() {
    if (err_exist) return;
    outbeep();
    out_str(OUT_STDERR, MSG_GENERIC_ERROR);
    err_exist = 1;
}

void show_read_failed(bool input_ended) {
    outbeep();
    out_str(OUT_STDERR, MSG_READ_FAILED);
    err_exist = 1;
    if (input_ended) velt_quit();
}

void internal_error() {
    outbeep();
    out_str(OUT_STDERR, MSG_INTERNAL_ERROR);
    out_str(OUT_STDERR, MSG_FORCED_END);
    velt_exit(1);
}

void out_of_memory() {
    try {
        out_str(OUT_STDERR, MSG_NO_MEMORY);
    } catch (const std::bad_alloc&) {
        // Not even the conversion for the console could be had: the bytes as they are.
        out_set_utf8(false);
        out_str(OUT_STDERR, MSG_NO_MEMORY);
    }
    velt_exit(1);
}

void velt_quit() {
    out_str(OUT_STDERR, MSG_CLOSING);
    velt_exit(0);
}
