// The message texts the compiler writes into ztbin\zte.zbn, the texts of the C runtime error
// numbers 0..36 and the key variable map, with the lookup of a message by number.
#include <iterator>

#include "core/errors.h"
#include "script/catalogue.h"

namespace script {

// ---- message texts of ztbin\zte.zbn
// Each text's conversions take exactly the arguments its reporter passes, in order: %s for names
// and texts, %d for numbers (the formatter prints every integer conversion as 64-bit). The trailing
// comments name the arguments. Numbers whose text is built into the engine carry the same text here
// (100000, the library notices, is built in only). Numbers ascend.
constexpr CatalogueMessage MESSAGE_CATALOGUE[] = {
    // memory, images and objects
    {100010, "メモリ不足です。",
     "Out of memory."},
    {100030, "[%s]ファイルは\n対応していない種類のファイルです。",                    // file
     "The file [%s]\nis of a kind that cannot be used."},
    {100070, "BMPファイルの形式が正しくありません。",
     "The BMP file's format is not valid."},
    {100080, "BMPファイルの画像データの位置が\n正しくありません。",
     "The position of the BMP file's\npicture data is not valid."},
    {100090, "圧縮されたBMPファイルは\n読み込めません。",
     "Compressed BMP files\ncannot be read."},
    {100091, "画像のサイズが大きすぎます。\n(幅と高さは 8192 以下にしてください)",
     "The picture is too large.\n(Width and height must be 8192 or less)"},
    {100092, "上下が逆に格納されたBMPファイルは\n読み込めません。",
     "BMP files stored top-down\ncannot be read."},
    {100200, "PNGファイルを\n読み込めませんでした。",
     "The PNG file\ncould not be read."},
    {100210, "JPEGファイルを\n読み込めませんでした。",
     "The JPEG file\ncould not be read."},
    {100215, "GIFファイルを\n読み込めませんでした。",
     "The GIF file\ncould not be read."},
    {100220, "PSDファイルの読み込みには\n対応していません。",
     "PSD files\ncannot be read."},
    {100230, "[%s]グループが\n存在しません。",                                      // segment
     "The group [%s]\ndoes not exist."},
    {100240, "[%s]\n新しく作成する項目の\n順番(優先順位)が指定されていません。",        // command
     "[%s]\nThe order (priority) of the new item\nis not given."},
    {100242, "[%s]\nオブジェクト名に空白は使えません。",                              // path
     "[%s]\nObject names cannot contain spaces."},
    {100243, "読み込んだ画像を切り出すときは\n幅と高さを両方指定してください。",
     "To cut out part of a loaded picture\ngive both the width and the height."},
    {100260, "[%s]\n[%s]メニュー項目を作成するには\n表示文字列の指定が必要です。",      // command, name
     "[%s]\n[%s] A menu item needs\nthe text it shows."},
    {100310, "[%s]レイヤ(%d x %d)と\n[%s]マスクレイヤ(%d x %d)の\nサイズが異なります。",  // layer, w, h, mask, w, h
     "The layer [%s] (%d x %d) and\nthe mask layer [%s] (%d x %d)\ndiffer in size."},
    // range checks and argument errors
    {101000, "[%s]コマンドの[%s]引数の値 %d は\n範囲外です。\n(%d から %d まで)",      // command, argument, value, min, max
     "Command [%s], argument [%s]: the value %d\nis out of range.\n(%d to %d)"},
    {101010, "[%s]コマンドの[%s]引数の値 %d は\n範囲外です。\n(%d 以上)",             // command, argument, value, min
     "Command [%s], argument [%s]: the value %d\nis out of range.\n(%d or more)"},
    {101020, "[%s]コマンドの[%s]引数の値 %d は\n色の値として正しくありません。\n(-1 または 0 から 0xFFFFFF まで)",
     "Command [%s], argument [%s]: the value %d\nis not a valid colour.\n(-1 or 0 to 0xFFFFFF)"},
    {101030, "[%s]コマンドの[%s]引数の値 %d は\n色の値として正しくありません。\n(0 から 0xFFFFFF まで)",
     "Command [%s], argument [%s]: the value %d\nis not a valid colour.\n(0 to 0xFFFFFF)"},
    {101100, "配列の要素数が多すぎます。\n(%d 未満にしてください)",                    // 4000000
     "The array has too many elements.\n(It must have fewer than %d)"},
    {101110, "配列の要素数が 0 です。",
     "The array has 0 elements."},
    {101140, "変数の型と値の型が一致しません。",
     "The type of the variable and the type\nof the value do not match."},
    {101150, "このシステム変数には\n値を代入できません。",
     "This system variable\ncannot be assigned."},
    {101210, "[%s]コマンドの[%s]引数の値 %d は\n範囲外です。\n(%d 以下)",             // command, argument, value, 3
     "Command [%s], argument [%s]: the value %d\nis out of range.\n(%d or less)"},
    {101220, "[%s]コマンドの[%s]引数に\n負の値 %d は指定できません。",                // command, argument, value
     "Command [%s], argument [%s]:\nthe negative value %d cannot be given."},
    {101230, "[%s]\n[%s]レイヤが存在しません。",                                     // command, path
     "[%s]\nThe layer [%s] does not exist."},
    {101240, "[%s]コマンドの[%s]引数の値 %d は\nフォントの数を超えています。",        // command, argument, value
     "Command [%s], argument [%s]: the value %d\nis beyond the number of fonts."},
    {101250, "[%s]\n[%s]オブジェクトが存在しません。",                                // command, name
     "[%s]\nThe object [%s] does not exist."},
    {101280, "レイヤセットに画像を\n読み込むことはできません。",
     "A picture cannot be loaded\ninto a layer set."},
    {101281, "入れ替えの処理では\n範囲を指定できません。",
     "An exchange\ncannot take a range."},
    {101282, "[%s]の回転処理では\n範囲を指定できません。",                            // argument
     "The rotation [%s]\ncannot take a range."},
    {101283, "モザイク処理では\n範囲を指定できません。",
     "The mosaic\ncannot take a range."},
    {101284, "散乱処理では\n範囲を指定できません。",
     "The scatter\ncannot take a range."},
    {101291, "[%s]\n[%s]はレイヤセットのため\n出力先に指定できません。",               // command, path
     "[%s]\n[%s] is a layer set\nand cannot be the destination."},
    {101292, "[%s]\nサウンドのグループには\nファイルを指定できません。",               // command
     "[%s]\nA sound group\ncannot take a file."},
    {101293, "[%s]\n[%s]\nタスク名の末尾に / は使えません。",                          // command, path
     "[%s]\n[%s]\nA task name cannot end with /."},
    {101295, "画素の位置は X と Y の\n両方を指定してください。",
     "Give both X and Y\nfor a pixel position."},
    {101296, "[%s]のコピー処理には\n出力先の指定が必要です。",                        // argument
     "The copy [%s]\nneeds a destination."},
    {101297, "入れ替えの処理には\n相手の指定が必要です。",
     "An exchange\nneeds a partner."},
    {101298, "[%s]の合成処理には\n出力先の指定が必要です。",                          // argument
     "The merge [%s]\nneeds a destination."},
    {101300, "[%s]\n[%s]コマンドが\n[%s]コマンドのブロックの外で使われています。",     // command, command, opening command
     "[%s]\nThe command [%s] is used\noutside a block of the command [%s]."},
    {101310, "[%s]コマンドの[%s]引数に\n%d は指定できません。",                       // command, argument, value
     "Command [%s], argument [%s]:\n%d cannot be given."},
    {101320, "新しいウィンドウを作成するには\nタイトルの指定が必要です。",
     "A new window\nneeds a title."},
    {101330, "[%s]コマンドの[%s]引数に\n%d は指定できません。\n(メインウィンドウは隠せません)",  // command, argument, number
     "Command [%s], argument [%s]:\n%d cannot be given.\n(The main window cannot be hidden)"},
    {101400, "[%s]\n[%s]タスクが存在しません。",                                     // command, path
     "[%s]\nThe task [%s] does not exist."},
    {101420, "[%s]\nSYSTEM タスクは終了できません。",                                 // command
     "[%s]\nThe SYSTEM task cannot be ended."},
    {101450, "[%s]コマンドの[%s]引数の\n文字列が空です。",                            // command, argument
     "Command [%s], argument [%s]:\nthe text is empty."},
    {101510, "ムービーのファイル名が\n指定されていません。",
     "No movie file name\nis given."},
    {101520, "ムービーを再生できませんでした。",
     "The movie could not be played."},
    {101600, "[%s]\n[%s]コマンドの入れ子が深すぎます。\n(%d 段目)",                   // command, command, 64
     "[%s]\nThe command [%s] is nested too deeply.\n(level %d)"},
    // text, saves and task states
    {102000, "テキストバッファが一杯です。",
     "The text buffer is full."},
    {102030, "追加するテキストが長すぎます。",
     "The text to add is too long."},
    {102040, "フォントを作成できませんでした。",
     "The font could not be created."},
    {102100, "[%s]コマンドの[%s]引数\n[%s]ファイルを開けませんでした。",              // command, argument, file
     "Command [%s], argument [%s]:\nthe file [%s] could not be opened."},
    {102110, "[%s]コマンドの[%s]引数で指定した\nデータがセーブファイルにありません。",  // command, argument
     "Command [%s], argument [%s]:\nthe data it names is not in the save file."},
    {102120, "[%s]\nセーブデータと変数の型[%s]が\n一致しません。",                     // command, type name
     "[%s]\nThe saved data and the variable's type [%s]\ndo not match."},
    {102130, "[%s]\n[%s]スクリプトが\nスクリプト一覧にありません。",                   // command, file
     "[%s]\nThe script [%s] is not\nin the script list."},
    {102140, "[%s]\n[%s]ファイルを作成できませんでした。\n\nerrno = %d\n%s",          // command, path, errno, text
     "[%s]\nThe file [%s] could not be created.\n\nerrno = %d\n%s"},
    {102150, "セーブファイル名に\nフォルダは指定できません。",
     "A save file name\ncannot name a folder."},
    {102160, "セーブファイル名が長すぎます。\n(32 バイトまで)",
     "The save file name is too long.\n(32 bytes at most)"},
    {102170, "[%s]コマンドの[%s]引数\nデータ番号 %d は既に準備されています。",         // command, argument, block
     "Command [%s], argument [%s]:\ndata number %d is already prepared."},
    // files and the project (the texts of 104xxx and 106010 are built in)
    {104010, "[%s]ファイルを\n読み込めませんでした。",
     "The file [%s]\ncould not be read."},
    {104020, "ゲーム識別子[%s]が\nスクリプトをコンパイルしたときの\n識別子と一致しません。",   // game identifier
     "The game identifier [%s] does not match\nthe identifier the scripts\nwere compiled with."},
    {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。",
     "The file [%s] could not be read:\nnot enough memory."},
    {104060, "[%s]ファイルが\n存在しません。",
     "The file [%s]\ndoes not exist."},
    {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s",
     "A damaged file was found in a pack file.\n\nPacFile = %s\nFile = %s"},
    {104110, "フォルダの数が多すぎます。",
     "There are too many folders."},
    {104111, "フォルダの階層が深すぎます。",
     "The folders are nested too deeply."},
    {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]",
     "The pack file's format does not match the current format.\n\n[%s]"},
    {104130, "パックファイルを同時に扱えるのは %d 個までです。",
     "At most %d pack files can be used at once."},
    {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。",
     "The pack files hold more than %d files in all."},
    {104150, "パックファイル内のファイル\n[%s]が\n重複しています。",
     "The file in the pack\n[%s]\nappears twice."},
    {105000, "プロジェクトファイルの形式が\n正しくありません。",
     "The project file's format\nis not valid."},
    {105210, "画面の解像度を\n変更できませんでした。",
     "The screen resolution\ncould not be changed."},
    {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。",
     "The file [%s] could not be expanded:\nnot enough memory."},
    // variables and expressions
    {107010, "配列の添字が範囲外です。",
     "An array index is out of range."},
    {107020, "間接参照の添字の数が\n配列の次元数と一致しません。",
     "The number of indexes of an indirect reference\ndoes not match the array's dimensions."},
    {108010, "定義されていない変数が使われました。",
     "A variable that is not defined was used."},
    {108030, "セーブファイルではありません。",
     "This is not a save file."},
    {108040, "セーブファイルのバージョンが\n一致しません。",
     "The save file's version\ndoes not match."},
    {108050, "画像のデータを\n変数に読み込むことはできません。",
     "Picture data cannot be\nloaded into a variable."},
    {108070, "セーブデータが大きすぎます。",
     "The save data is too large."},
    {108080, "セーブデータと変数の\n次元数が一致しません。",
     "The saved data and the variable\ndiffer in their number of dimensions."},
    {108090, "セーブデータと変数の\n配列の大きさが一致しません。",
     "The saved data and the variable\ndiffer in their array size."},
    {108100, "変数のデータを\n画像に読み込むことはできません。",
     "Variable data cannot be\nloaded into a picture."},
    {108110, "セーブデータの画像の形式が\n正しくありません。",
     "The format of the saved picture\nis not valid."},
    {108120, "LOOP のない所で\nEND_LOOP が実行されました。",
     "END_LOOP ran\nwhere there is no LOOP."},
    {108180, "[%s]ラベルが\n存在しません。",                                         // label
     "The label [%s]\ndoes not exist."},
    {108200, "この組み合わせの変数は\n変換できません。",
     "Variables of this combination\ncannot be converted."},
    {108210, "数値に変換できない文字列です。",
     "This text cannot be read as a number."},
    {108220, "文字列の処理には\n文字列変数が必要です。",
     "Text operations\nneed a string variable."},
    {108230, "参照先の変数の型が一致しません。",
     "The type of the referenced variable\ndoes not match."},
    // a turn that never yields (development mode and headless runs): the limit in ms
    {108300, "スクリプトが %d ミリ秒を超えて\n制御を返しませんでした。\n(WAIT のない繰り返しがないか確かめてください)",
     "The script ran for more than %d ms\nwithout yielding.\n(Look for a loop without WAIT)"},
    // sound
    {110010, "サウンドの協調レベルを\n設定できませんでした。",
     "The sound cooperative level\ncould not be set."},
    {110200, "サウンドへの要求が多すぎます。",
     "There are too many requests to the sound engine."},
    // text positions
    {120010, "切り出しの開始位置が\n文字列の長さを超えています。",
     "The start of the cut\nis past the length of the text."},
    {120020, "切り出す範囲が\n文字列の終わりを超えています。",
     "The range to cut\nruns past the end of the text."},
    {120110, "削除の開始位置が\n文字列の長さを超えています。",
     "The start of the deletion\nis past the length of the text."},
    {120120, "削除する範囲が\n文字列の終わりを超えています。",
     "The range to delete\nruns past the end of the text."},
    {160010, "数値が必要な場所で\n文字列が使われました。",
     "A text was used\nwhere a number is needed."},
    // internal errors
    {900000, "[内部エラー]\n\n保存データの形式が正しくありません。",
     "[Internal error]\n\nThe saved data's format is not valid."},
    {900020, "[内部エラー]\n\n名前のないオブジェクトは作成できません。",
     "[Internal error]\n\nAn object without a name cannot be created."},
    {900030, "[内部エラー]\n\n式のデータが正しくありません。",
     "[Internal error]\n\nThe expression data is not valid."},
    {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。",
     "[Internal error]\n\nThe file [%s] could not be expanded:\nthe buffer is too small."},
    {900050, "[内部エラー]\n\n割り当てのないコマンド番号が\n実行されました。",
     "[Internal error]\n\nA command number without a handler\nwas run."},
    {900060, "[内部エラー]\n\nスクリプト[%s]の %d 行目から、\nスクリプトの範囲外の命令(%d)へ進もうとしました。",  // script, line, index
     "[Internal error]\n\nThe script [%s], from line %d,\ntried to go to an instruction outside it (%d)."},
    {900070, "[内部エラー]\n\n変数の定義が\n変数テーブルの範囲外です。",
     "[Internal error]\n\nA variable definition lies\noutside the variable table."},
    {901000, "[内部エラー]\n\nウィンドウのタイトルが長すぎます。\n(128 バイトまで)",
     "[Internal error]\n\nThe window title is too long.\n(128 bytes at most)"},
    {901020, "[内部エラー]\n\n実行時設定の値が範囲外です。",
     "[Internal error]\n\nA runtime setting is out of range."},
    {901030, "[内部エラー]\n\nスクリプト一覧のスクリプト番号が\n範囲外です。",
     "[Internal error]\n\nA script number in the script list\nis out of range."},
    {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。",
     "[Internal error]\n\nThe pack file [%s]\ncould not be opened."},
};
constexpr int MESSAGE_CATALOGUE_COUNT = static_cast<int>(std::size(MESSAGE_CATALOGUE));

namespace {

consteval bool messageNumbersAscend() {
    for (int i = 1; i < MESSAGE_CATALOGUE_COUNT; i++)
        if (MESSAGE_CATALOGUE[i].number <= MESSAGE_CATALOGUE[i - 1].number) return false;
    return true;
}
static_assert(messageNumbersAscend(), "message numbers must ascend (and so be unique)");

// The conversion letters of a printf format in order ("%%" is none): "ssd" for "[%s]%s %5d".
struct Conversions {
    char letters[16] = {};
    int count = 0;
};
consteval Conversions conversionsOf(const char* format) {
    Conversions c;
    for (int i = 0; format[i]; i++) {
        if (format[i] != '%') continue;
        int j = i + 1;
        while (format[j] && !((format[j] >= 'a' && format[j] <= 'z') || (format[j] >= 'A' && format[j] <= 'Z') ||
                              format[j] == '%'))
            j++;
        if (format[j] != '%' && format[j] && c.count < 16) c.letters[c.count++] = format[j];
        i = format[j] ? j : j - 1;
    }
    return c;
}
consteval bool englishMatchesEveryText() {
    for (const CatalogueMessage& m : MESSAGE_CATALOGUE) {
        Conversions a = conversionsOf(m.textUtf8), b = conversionsOf(m.englishText);
        if (a.count != b.count) return false;
        for (int k = 0; k < a.count; k++)
            if (a.letters[k] != b.letters[k]) return false;
        for (int k = 0; m.englishText[k]; k++)
            if (static_cast<unsigned char>(m.englishText[k]) >= 0x80) return false;
    }
    return true;
}
static_assert(englishMatchesEveryText(), "every English text takes the same conversions in order, in ASCII");
static_assert(MESSAGE_CATALOGUE_COUNT <= core::MAX_MESSAGE_ENTRIES, "the engine reads at most 256 messages");

}  // namespace

const CatalogueMessage* findMessage(uint32_t number) {
    for (const CatalogueMessage& m : MESSAGE_CATALOGUE)
        if (m.number == number) return &m;
    return nullptr;
}

// ---- C runtime error texts, by error number 0..36 (the save command shows them with 102140)
constexpr const char* ERRNO_TEXTS_UTF8[ERRNO_TEXT_COUNT] = {
    "No error",                             // 0
    "Operation not permitted",              // 1 EPERM
    "No such file or directory",            // 2 ENOENT
    "No such process",                      // 3 ESRCH
    "Interrupted function call",            // 4 EINTR
    "Input/output error",                   // 5 EIO
    "No such device or address",            // 6 ENXIO
    "Arg list too long",                    // 7 E2BIG
    "Exec format error",                    // 8 ENOEXEC
    "Bad file descriptor",                  // 9 EBADF
    "No child processes",                   // 10 ECHILD
    "Resource temporarily unavailable",     // 11 EAGAIN
    "Not enough space",                     // 12 ENOMEM
    "Permission denied",                    // 13 EACCES
    "Bad address",                          // 14 EFAULT
    "Unknown error",                        // 15
    "Resource busy",                        // 16 EBUSY
    "File exists",                          // 17 EEXIST
    "Improper link",                        // 18 EXDEV
    "No such device",                       // 19 ENODEV
    "Not a directory",                      // 20 ENOTDIR
    "Is a directory",                       // 21 EISDIR
    "Invalid argument",                     // 22 EINVAL
    "Too many open files in system",        // 23 ENFILE
    "Too many open files",                  // 24 EMFILE
    "Inappropriate I/O control operation",  // 25 ENOTTY
    "Unknown error",                        // 26
    "File too large",                       // 27 EFBIG
    "No space left on device",              // 28 ENOSPC
    "Invalid seek",                         // 29 ESPIPE
    "Read-only file system",                // 30 EROFS
    "Too many links",                       // 31 EMLINK
    "Broken pipe",                          // 32 EPIPE
    "Domain error",                         // 33 EDOM
    "Result too large",                     // 34 ERANGE
    "Unknown error",                        // 35
    "Resource deadlock avoided",            // 36 EDEADLK
};

// ---- key variable map
// Entry k is the pseudo-key (a virtual-key code, or one of the engine's mouse codes) whose counter
// system variable 147 + k reads, whose second table entry variable 281 + k reads, and which
// variable 415 + k reads as the byte itself. The entries follow the input layer's own order: the
// any-key 0, the mouse pseudo-keys, then the 117 polled keyboard codes ascending. So entries
// 0..123 cover every pseudo-key that is updated, and all lie within both variable ranges
// (147..275 and 281..408 reach k = 127). The rest is 255, a code that is never polled (reads 0).
constexpr uint8_t KEY_VARIABLE_MAP[KEY_MAP_SIZE] = {
    0, 1, 2, 4, 5, 6, 7,                                        // any-key; left, right, middle; wheel fwd, back; moved
    8, 9, 13, 16, 17, 18, 19, 27,                               // back, tab, return, shift, control, alt, pause, escape
    32, 33, 34, 35, 36, 37, 38, 39, 40,                         // space, page up, page down, end, home, arrows
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,     // print screen, insert, delete, help, 0..9
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,         // A..M
    78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,         // N..Z
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105,               // numeric pad 0..9
    106, 107, 108, 109, 110, 111,                               // numeric pad * + separator - . /
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, // F1..F12
    124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, // F13..F24
    144, 145,                                                   // num lock, scroll lock
    160, 161, 162, 163, 164, 165,                               // left and right shift, control, alt
    186, 187, 188, 189, 190, 191, 192,                          // ; = , - . / `
    219, 220, 221, 222, 226,                                    // [ \ ] ' and the key beside left shift
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255,
};

namespace {

constexpr int KEY_MAP_USED = 124;           // the any-key, six mouse codes, 117 keyboard codes

consteval bool keyMapIsSound() {
    for (int k = 1; k < KEY_MAP_USED; k++)
        if (KEY_VARIABLE_MAP[k] <= KEY_VARIABLE_MAP[k - 1] || KEY_VARIABLE_MAP[k] == 255) return false;
    for (int k = KEY_MAP_USED; k < KEY_MAP_SIZE; k++)
        if (KEY_VARIABLE_MAP[k] != 255) return false;
    return true;
}
static_assert(keyMapIsSound(), "the used entries ascend, the rest are 255");

}  // namespace

}  // namespace script
