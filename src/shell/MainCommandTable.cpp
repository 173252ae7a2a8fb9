// The command table of the main window: every menu item and tool button with its caption,
// short cut, hint and the window it opens.

#include "shell/MainCommands.h"

#include <QHash>

namespace {

using W = TOpenWay;
// A shorthand for the flags column at the end of a command row. Alone it marks tool-bar toggles
// such as acMeasureLine and VDiamsTB, while the checkable scheme view modes write C |
// kNoAutoCheck, which keeps this bit and adds another. Mind the difference when copying a row: the
// menu mode acUchDiam and the button VDiamsTB are both W::Own with no form and number 0, and in
// the flags column they differ by exactly that extra bit.
constexpr unsigned C = kCheckable;
// Checkable and already checked when the program starts. The label switches of the view menu use
// it, and so does every command named in kPanelSwitches and kSearchPages. A new panel or search
// page added there needs a command row with the same flags, or its menu mark will start out of
// step with the others.
constexpr unsigned CC = kCheckable | kCheckedAtStart;

// Menu paths.
#define ISH "Исходные"
// A path is a chain of menu captions separated by slashes, and each macro spells the whole chain
// instead of building on its parent. Renaming the top menu "Исходные" therefore means changing ISH
// and the three ISH_ paths together; if one is missed, its rows name a different top menu. A slash
// separates levels in the path column, but captions such as "Инфо/Ред" hold one as plain text.
#define ISH_POTR "Исходные/Потребители"
// The nine grid rows under this path share TSourceCTPNewForm and are told apart by their number.
// Most numbers are ten times that of the consumer row with the same caption: parallel hot water is
// 2 there and 20 here, ventilation НВ is 7 and 70. Independent heating breaks the pattern with 0
// there and 11 here, so the number has to be read from the row and cannot be computed.
#define ISH_CTP "Исходные/ЦТП"
// The two rows here open in different ways: acSource_Uch is W::Own with number 0, while
// acSource_TeploPoteri is W::GridOnCreate and passes 100. Sharing a submenu says nothing about how
// a window is opened, so take the way and the number from the row itself.
#define ISH_UCH "Исходные/Трубопроводы"
#define RES "Результаты"
// Both commands under this path are W::Own without a form name, so the table alone cannot open
// anything for them. What they do has to be attached to the names acResUchastki and acRecDiams,
// and renaming either row means renaming it there too.
#define RES_UCH "Результаты/Участки"
// Some rows here share a window class: acResPotrGVS and acResGVS2Stup both name TGVSResForm,
// acResVentVV and acResVentNV both name TVentResForm. All four carry number 0, so unlike the
// source grids the number cannot tell the variants apart. They are W::Own, and their handling has
// to distinguish them by command name.
#define RES_POTR "Результаты/Потребители"
// These rows mix W::SingleFront, W::Single and, for the export at the end, W::Modal. Several
// captions repeat those of the consumer results, for example "ГВС открытая" for both acResGVSdros
// and acDrossEl, which open different forms. The caption is therefore no key; the command name is.
#define RES_DROS "Результаты/Дроссельные устройства"
// This path holds items of its own next to the submenus below it. The rows with the longer paths
// SCH_UCH and SCH_POTR come earlier in the table than the first row placed directly here, so a
// menu built in row order first meets this level as the parent of a submenu and has to create it
// then.
#define SCH "Схема"
// The first five modes are checkable, but acUchNil, which stands for no mode, has flags 0. Its
// counterpart for consumers, acPotrNil, is checkable, so the "[Ничего]" rows are not
// interchangeable. The tool-bar buttons for the same views, such as VDiamsTB beside acUchDiam, are
// separate rows, and no column links the two.
#define SCH_UCH "Схема/Трубопроводы"
// A submenu that holds both plain items and further submenus: acViewPerepZSO, acViewUrovenObr and
// acPotrNil sit directly in it, while SCH_KOEF, SCH_TEPLO and SCH_NAGR continue its path. A change
// of this text has to be repeated in those three and in SCH_OTOP, which runs through it as well.
#define SCH_POTR "Схема/Потребители"
// The full text of this path is also the beginning of SCH_OTOP, and the two must match letter for
// letter for heating to stay nested inside it. The button VPodvTeploNosTB uses the same words as
// its caption, but that is a display text and plays no part in the menu path.
#define SCH_KOEF "Схема/Потребители/Количество подведенного теплоносителя"
// The deepest path, with four levels. Its three rows stand before the first SCH_KOEF row, so when
// menus are built in table order the third level, "Количество подведенного теплоносителя", is
// first met as a middle part of this path. Creating just the last level of a path on demand would
// leave these rows without a parent.
#define SCH_OTOP "Схема/Потребители/Количество подведенного теплоносителя/Система отопления"
// Holds a single item, acViewTeploZSO. Its caption, "Зависимая система отопления", also appears
// under SCH_OTOP and SCH_NAGR, and in the source and result menus, so the path is what tells a
// user which quantity the item shows.
#define SCH_TEPLO "Схема/Потребители/Количество потребленной теплоты"
// The related modes acViewNagrGVSPred and acViewNagrHVS are not placed here; their path is null
// and they are reached in other ways. Anyone who needs the whole family of load views must go by
// command names, since collecting the rows with this path would miss those two.
#define SCH_NAGR "Схема/Потребители/Подключенные системы теплопотребления"
#define VID "Вид"
// The ten rows here are the same commands as in kPanelSwitches, though in a different order. The
// two lists are joined by command name, not by position, so either may be reordered, but a row
// added to one needs its partner in the other.
#define VID_BARS "Вид/Панели инструментов"
// Thirteen of the fourteen commands in kSearchPages appear under this path. The remaining one,
// acSearchPeremPanel, has a null path and so no place in the menu, yet it has a command row and a
// page entry like the others. Looping over this submenu is therefore not a way to reach every
// search page.
#define VID_SEARCH "Вид/Поиск"
// Both items placed directly here carry a short cut, Ctrl+R and Ctrl+L. The one other short cut in
// the table is Ctrl+F on acSearch, which is outside the menu. Check these three before giving a
// new command a key, because Qt reports an ambiguous activation instead of triggering when two
// enabled actions in the same context share one.
#define RED "Редактировать"
#define RED_PROBL "Редактировать/Редактировать проблемные элементы"
// The directories mostly open as W::Modal or W::ModalApp, but acNetWorkTypes is W::Own even though
// it names a form. One name begins with a capital, AcPlotnost; lookup is case-sensitive, so a
// reference written acPlotnost would find nothing.
#define RED_SPR "Редактировать/Справочники"
// The command acTPMenu, which stands for this menu's own item, has no row in the table, so
// FindMainCommand returns null for that name. The three rows below the item are ordinary ones and
// open their forms in three different ways.
#define TP "Теплопотери"
#define OTCH "Отчеты и запросы"
// An ampersand in a caption marks the key that follows it as the mnemonic in Qt menus. Within this
// menu the letters differ on purpose of use: "&Закрыть" takes З, so "З&акрыть все" takes а. With
// two equal letters in one menu, the key would move between the items instead of triggering one.
#define OKNO "Окно"
#define HELP "Помощь"

// Columns run: command name, menu path, caption, short cut, hint, way of opening, form class,
// number, flags. A null path keeps a command out of the menu, while an empty one puts it on the
// menu bar itself, so the two must not be merged. W::Nothing rows have no form, W::Own rows may
// have one, and rows with another way name one. Nonzero numbers occur just with W::Grid and
// W::GridOnCreate, yet 0 is a real value there too: acSource_PotrNZSO uses it to differ from its
// neighbours in TSourcePotrNewForm.
const std::vector<TCommandRow> kCommands = {
    // -- source data --------------------------------------------------------------------
    {"acSource_PotrVvod", ISH_POTR, "Ввода", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 13, 0},
    {"acSource_PotrMain", ISH_POTR, "Строения", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 1000, 0},
    {"acSource_PotrZSO", ISH_POTR, "Зависимая система отопления", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 1,
        0},
    {"acSource_PotrNZSO", ISH_POTR, "Независимая система отопления", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 0,
        0},
    {"acSource_PotrGVSpar", ISH_POTR, "ГВС-параллельная", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 2, 0},
    {"acSource_PotrGVS2stup", ISH_POTR, "ГВС &2-ступ. смешанная", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 3,
        0},
    {"acSource_PotrGVSdros", ISH_POTR, "ГВС открытая", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 4, 0},
    {"acSource_PotrGVSposlZSO", ISH_POTR, "ГВС 2-ступ. послед. + ЗСО", nullptr, nullptr, W::Grid, "TSourcePotrNewForm",
        5, 0},
    {"acSource_PotrGVSPred", ISH_POTR, "ГВС &1-ступ. пред. + ЗСО", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 9,
        0},
    {"acSource_PotrVnv", ISH_POTR, "Вентиляция НВ", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 7, 0},
    {"acSource_PotrVvv", ISH_POTR, "Вентиляция ВВ", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 8, 0},
    {"acSource_HolPotr", ISH_POTR, "Холодное водоснабжение", nullptr, nullptr, W::Grid, "TSourcePotrNewForm", 12, 0},
    {"acSource_Nagrs", ISH_POTR, "Сводная по нагрузкам", nullptr, nullptr, W::Single, "TNagrsSourceForm", 0, 0},
    {"acPotrDisp", ISH_POTR, "Показания приборов - Потребители", nullptr, nullptr, W::Single, "TSourcePotrDispForm", 0,
        0},
    {"acSource_CTPZSO", ISH_CTP, "Зависимая система отопления", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 10, 0},
    {"acSource_CTPNZSO", ISH_CTP, "Независимая система отопления", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 11,
        0},
    {"acSource_CTPGVSpar", ISH_CTP, "ГВС-параллельная", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 20, 0},
    {"acSource_CTPGVS2stup", ISH_CTP, "ГВС &2-ступ. смешанная", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 30, 0},
    {"acSource_CTPGVSdros", ISH_CTP, "ГВС открытая", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 40, 0},
    {"acSource_CTPGVSposlZSO", ISH_CTP, "ГВС 2-ступ. послед. + ЗСО", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 50,
        0},
    {"acSource_CTPGVSPred", ISH_CTP, "ГВС &1-ступ. пред. + ЗСО", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 90, 0},
    {"acSource_CTPVnv", ISH_CTP, "Вентиляция НВ", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 70, 0},
    {"acSource_CTPVvv", ISH_CTP, "Вентиляция ВВ", nullptr, nullptr, W::Grid, "TSourceCTPNewForm", 80, 0},
    {"acCTPDisp", ISH_CTP, "Показания приборов - ЦТП", nullptr, nullptr, W::Single, "TSourceCTPDispForm", 0, 0},
    {"acSource_Uch", ISH_UCH, "Гидравлика", nullptr, nullptr, W::Own, "TSourceUchForm", 0, 0},
    {"acSource_TeploPoteri", ISH_UCH, "Тепловые потери", nullptr, nullptr, W::GridOnCreate, "TSourceProklForm", 100, 0},
    {"acSource_CTP", ISH, "Параметры источников", nullptr, nullptr, W::Single, "TSourceCTPForm", 0, 0},
    {"acSource_TK", ISH, "Тепловые камеры", nullptr, nullptr, W::Grid, "TSourceTKForm", 103, 0},
    {"acSource_Zad", ISH, "Задвижки", nullptr, nullptr, W::GridOnCreate, "TSourceZadForm", 110, 0},
    {"acSource_Regul", ISH, "Регуляторы", nullptr, nullptr, W::GridOnCreate, "TSourceRegulForm", 111, 0},
    {"acSource_Kadastr", ISH, "Кадастровые участки", nullptr, nullptr, W::Single, "TKadastrSourceForm", 0, 0},
    {"acSource_Layers", ISH, "Пространственный запрос", nullptr, nullptr, W::Single, "TPolygonsSourceForm", 0,
        kItemHidden},
    {"acImportExcel", ISH, "Импорт данных", nullptr, nullptr, W::Own, "TExcelImportForm", 0, 0},

    // -- results ------------------------------------------------------------------------
    {"acResUchastki", RES_UCH, "Трубопроводы", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acRecDiams", RES_UCH, "Рекомендуемые диаметры", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acResPotrZSO", RES_POTR, "Зависимая система отопления", nullptr, nullptr, W::Single, "TPotrResForm", 0, 0},
    {"acResPotrNZSO", RES_POTR, "Независимая система отопления", nullptr, nullptr, W::Single, "TPotrNZSOResForm", 0, 0},
    {"acResPotrGVS", RES_POTR, "ГВС парал. вкл.", nullptr, nullptr, W::Own, "TGVSResForm", 0, 0},
    {"acResGVS2Stup", RES_POTR, "ГВС &2-ступ. смешанная", nullptr, nullptr, W::Own, "TGVSResForm", 0, 0},
    {"acResGVSdros", RES_POTR, "ГВС открытая", nullptr, nullptr, W::SingleFront, "TResGVSelevForm", 0, 0},
    {"acResGVSposlZSO", RES_POTR, "ГВС 2-ступ. посл. + ЗСО", nullptr, nullptr, W::SingleFront, "TGVSpOtopResForm", 0,
        0},
    {"acResPredGVS", RES_POTR, "ГВС &1-ступ. предвкл-ая + ЗСО", nullptr, nullptr, W::Single, "TResPredGVSForm", 0, 0},
    {"acResVentVV", RES_POTR, "Вентиляция ВВ", nullptr, nullptr, W::Own, "TVentResForm", 0, 0},
    {"acResVentNV", RES_POTR, "Вентиляция НВ", nullptr, nullptr, W::Own, "TVentResForm", 0, 0},
    {"acResHolPotr", RES_POTR, "Холодное водоснабжение", nullptr, nullptr, W::Single, "TPotrHolResForm", 0, 0},
    {"acResDrainPotr", RES_POTR, "Водоотведение", nullptr, nullptr, W::Single, "TPotrDrainResForm", 0, 0},
    {"acResDrosElev", RES_DROS, "ЗСО; ГВС-посл + ЗСО", nullptr, nullptr, W::SingleFront, "TDrosselElevForm", 0, 0},
    {"acResDrosNez", RES_DROS, "Независимая система отопления", nullptr, nullptr, W::SingleFront, "TDrosselNezavForm",
        0, 0},
    {"acDrossEl", RES_DROS, "ГВС открытая", nullptr, nullptr, W::SingleFront, "TDrosselElForm", 0, 0},
    {"acResDrosGVSpred", RES_DROS, "ГВС &1-ступ. предвкл-ая + ЗСО", nullptr, nullptr, W::Single, "TPredGVSDrosForm", 0,
        0},
    {"acResDros", RES_DROS, "Остальные системы ГВС и вентиляции", nullptr, nullptr, W::SingleFront, "TDrosselForm", 0,
        0},
    {"acDrossExport", RES_DROS, "Экспорт в исходные данные", nullptr, nullptr, W::Modal, "TDBImpForm", 0, 0},

    // -- scheme view modes --------------------------------------------------------------
    {"acUchHydroPoteri", SCH_UCH, "Удельные гидравлические потери", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acUchDiam", SCH_UCH, "Диаметры", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewUchProkladka", SCH_UCH, "Тип прокладки", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewPeriods", SCH_UCH, "Периоды закладки трубопроводов", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acUchStream", SCH_UCH, "Направление потока", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acUchNil", SCH_UCH, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acViewKoefOtop", SCH_OTOP, "Все системы отопления", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefZSO", SCH_OTOP, "Зависимая система отопления", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefNSO", SCH_OTOP, "Независимая система отопления", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewKoefGVSpar", SCH_KOEF, "ГВС - параллельная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefGVS2Stup", SCH_KOEF, "ГВС &2-ступ. смешанная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefGVSPoslZSO", SCH_KOEF, "ГВС 2-ступ. посл. + ЗСО", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewKoefGVSdros", SCH_KOEF, "ГВС-дроссель/открытая", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefVentNV", SCH_KOEF, "Вентиляция НВ", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefVentVV", SCH_KOEF, "Вентиляция ВВ", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewTeploZSO", SCH_TEPLO, "Зависимая система отопления", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewPerepZSO", SCH_POTR, "Перепад на вводе", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewUrovenObr", SCH_POTR, "Уровень напора в обратном трубопроводе", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewNagrZSO", SCH_NAGR, "Зависимая система отопления", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrNSO", SCH_NAGR, "Независимая система отопления", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewNagrGVSpar", SCH_NAGR, "ГВС - параллельная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrGVS2Stup", SCH_NAGR, "ГВС &2-ступ. смешанная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrPoslZSO", SCH_NAGR, "ГВС 2-ступ. посл. + ЗСО", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrGVSdros", SCH_NAGR, "ГВС-дроссель/открытая", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrGVSotkr", SCH_NAGR, "ГВС-открытая", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acViewNagrVentNV", SCH_NAGR, "Вентиляция НВ", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrVentVV", SCH_NAGR, "Вентиляция ВВ", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acPotrNil", SCH_POTR, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewPNS", SCH, "Подкачивающие насосные станции", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewZad", SCH, "Запорная арматура", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewRegul", SCH, "Регуляторы давления", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNazn", SCH, "Социальное назначение", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewAllPrin", SCH, "Балансовая принадлежность", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNil", SCH, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acSaveRegims", SCH, "Сохранить набор режимов отображения", nullptr, nullptr, W::Own, nullptr, 0, 0},
    // View modes reached through buttons, the systems pop-up or other commands.
    {"acViewKoefGVSPred", nullptr, "ГВС предвключенная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewKoefHVS", nullptr, "ХВС", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrGVSPred", nullptr, "ГВС предвключенная", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewNagrHVS", nullptr, "ХВС", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acViewPotrPrin", nullptr, "Балансовая принадлежность потребителей", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewUchPrin", nullptr, "Балансовая принадлежность трубопроводов", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acUchClosed", nullptr, "Закрытые участки", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acShowDispPotr", nullptr, "Диспетчеризованные потребители", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acShowDispIstok", nullptr, "Диспетчеризованные источники", nullptr, nullptr, W::Own, nullptr, 0,
        C | kNoAutoCheck},
    {"acViewBalTypes", nullptr, "Статусы баланса", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},
    {"acPNSNil", nullptr, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acZadNil", nullptr, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acRegNil", nullptr, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acIstokNil", nullptr, "[Ничего]", nullptr, nullptr, W::Own, nullptr, 0, C | kNoAutoCheck},

    // -- view ---------------------------------------------------------------------------
    {"acViewUchLab", VID, "Метки", nullptr, "Отображать / не отображать метки участков", W::Own, nullptr, 0, CC},
    {"acViewTkUzCap", VID, "Наменования ТК и узлов", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acViewTKZads", VID, "Запорная арматура", nullptr, "Отображать / не отображать запорную арматуру", W::Own, nullptr,
        0, CC},
    {"acRasPanel", VID_BARS, "Расчет", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acPezoPanel", VID_BARS, "Пьезометр", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acInfRedPanel", VID_BARS, "Инфо/Ред", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acTepKoef", VID_BARS, "Тепловые коэф-ты", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acKontPanel", VID_BARS, "Контура/Объекты", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acViewsPanel", VID_BARS, "Режимы отображения схемы", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acLayersPanel", VID_BARS, "Слои", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSchemPanel", VID_BARS, "Отображение схемы", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acVectorPanel", VID_BARS, "Векторная подложка", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acRastrPanel", VID_BARS, "Растровая подложка", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchFullPotrPanel", VID_SEARCH, "Потребители - расширенный поиск", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchSokrPotrPanel", VID_SEARCH, "Потребители", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchCTPPanel", VID_SEARCH, "ЦТП", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchIstPanel", VID_SEARCH, "Источники", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchPNSPanel", VID_SEARCH, "ПНС", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchReservuarPanel", VID_SEARCH, "Резервуар чистой воды", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchZadPanel", VID_SEARCH, "Задвижки", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchTKPanel", VID_SEARCH, "ТК/Узлы", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchRegulPanel", VID_SEARCH, "Регуляторы", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchShaibPanel", VID_SEARCH, "Шайбы", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchSchetPanel", VID_SEARCH, "Счетчики", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchPozhGidrPanel", VID_SEARCH, "Водопроводный колодец", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchTXTPanel", VID_SEARCH, "Надписи", nullptr, nullptr, W::Own, nullptr, 0, CC},
    {"acSearchPeremPanel", nullptr, "Перемычки", nullptr, nullptr, W::Own, nullptr, 0, CC},

    // -- editing and directories --------------------------------------------------------
    {"acObjActions", RED, "Элементы схемы", "Ctrl+R", nullptr, W::Own, "TObjActionsForm", 0, 0},
    {"acUnselect", RED, "Снять выделение", "Ctrl+L", nullptr, W::Own, nullptr, 0, 0},
    {"acMesgProblemUch", RED_PROBL, "Записать в окно сообщений", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acSelectProblemUch", RED_PROBL, "Выделить проблемные трубопроводы", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acAddresses", RED_SPR, "Адреса", nullptr, "Список адресов", W::Modal, "TAddressesForm", 0, 0},
    {"acEditStreetTypes", RED_SPR, "Типы улиц", nullptr, "Список типов улиц", W::Modal, "TStreetTypesForm", 0, 0},
    {"acKadastr", RED_SPR, "Кадастровые участки", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acEditPrin", RED_SPR, "Организации", nullptr, nullptr, W::Modal, "TPrinForm", 0, 0},
    {"acEditNazn", RED_SPR, "Социальное назначение", nullptr, nullptr, W::Modal, "TNaznForm", 0, 0},
    {"acEditOtvet", RED_SPR, "Ответственные лица", nullptr, nullptr, W::Modal, "TOtvetForm", 0, 0},
    {"acEditArmatur", RED_SPR, "Запорная арматура", nullptr, nullptr, W::Modal, "TArmForm", 0, 0},
    {"acElevators", RED_SPR, "Типы элеваторов", nullptr, nullptr, W::Modal, "TElevatorsForm", 0, 0},
    {"acEditIsols", RED_SPR, "Тепловая изоляция", nullptr, nullptr, W::Modal, "TIsolForm", 0, 0},
    {"acNormTemps", RED_SPR, "Температуры теплоносителя и окружающей среды", nullptr, nullptr, W::Modal,
        "TNormTempNosOkrForm", 0, 0},
    {"acNormPoteri", RED_SPR, "Нормативные тепловые потери", nullptr, nullptr, W::ModalApp, "TPoteriForm", 0, 0},
    {"acSrMounthTemps", RED_SPR, "Фактические среднемесячные температуры", nullptr, nullptr, W::ModalApp,
        "TTempsIstsForm", 0, 0},
    {"acDiamSprav", RED_SPR, "Диаметры трубопроводов", nullptr, nullptr, W::ModalApp, "TDiamSpravForm", 0, 0},
    {"acTeploPriborSprav", RED_SPR, "Теплообменные приборы", nullptr, nullptr, W::Modal, "TTeploPribForm", 0, 0},
    {"acSchets", RED_SPR, "Счетчики", nullptr, nullptr, W::Modal, "TSchetForm", 0, 0},
    {"AcPlotnost", RED_SPR, "Плотность воды", nullptr, nullptr, W::Modal, "TPlotnostForm", 0, 0},
    {"acSARZ", RED_SPR, "САРЗ", nullptr, nullptr, W::ModalApp, "TSARZForm", 0, 0},
    {"acEditPeriods", RED_SPR, "Периоды закладки участков", nullptr, nullptr, W::Modal, "TPeriodSetForm", 0, 0},
    {"acBalanceTypes", RED_SPR, "Статусы баланса", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acNetWorkTypes", RED_SPR, "Типы коммуникационных сетей", nullptr, nullptr, W::Own, "TNetWorkTypesForm", 0, 0},
    {"acTKTypes", RED_SPR, "Типы тепловых камер", nullptr, nullptr, W::Modal, "TTKtypesForm", 0, 0},
    {"acSwitchesReasons", RED_SPR, "Причины отключений", nullptr, nullptr, W::Modal, "TSwitchesReasonsForm", 0, 0},
    {"acDispParams", RED_SPR, "Справочники Диспетчеризации", nullptr, nullptr, W::Nothing, nullptr, 0, 0},

    // -- heat losses (the menu item is the command acTPMenu) ------------------------------
    {"acSvPoteriTable", TP, "Сводная таблица по трубопроводам", nullptr, nullptr, W::Single, "TSvPoteriForm", 0, 0},
    {"acRaschPoteri", TP, "Расчет тепловых потерь", nullptr, nullptr, W::Modal, "TCalcTeploPoteriForm", 0, 0},
    {"acTeploPoteriRaschet", TP, "Нормативные теплопотери - сводный расчет", nullptr, nullptr, W::NewWindowApp,
        "TTeploRaschetForm", 0, 0},

    // -- reports and queries ------------------------------------------------------------
    {"acObjectsQuery", OTCH, "Выборка элементов", nullptr, nullptr, W::Single, "TGetElemsForm", 0, 0},
    {"acGetUtochElems", OTCH, "Неуточненные данные", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acSvUchDamage", OTCH, "Аварии на трубопроводах", nullptr, nullptr, W::Single, "TSvUchDamageForm", 0, 0},
    {"acSchemStat", OTCH, "Общие показатели", nullptr, nullptr, W::ModalApp, "TStatForm", 0, 0},
    {"acSetKadastrs", OTCH, "Назначить кадастры", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acSetMuids", OTCH, "Назначить &MUID", nullptr, nullptr, W::Modal, "TGetMuidForm", 0, 0},

    // -- items of the menu bar itself ---------------------------------------------------
    {"acUslovya", "", "Энергоэффективность", nullptr, nullptr, W::ModalApp, "TSvUslovyaForm", 0, 0},
    {"acParams", "", "Настройки", nullptr, nullptr, W::Own, "TParamsForm", 0, 0},

    // -- windows and help ---------------------------------------------------------------
    {"acNewWindow", OKNO, "Новое окно схемы", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"WindowClose1", OKNO, "&Закрыть", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"WindowCascade1", OKNO, "&Каскад", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"WindowTileHorizontal1", OKNO, "&Горизонтально", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"WindowTileVertical1", OKNO, "&Вертикально", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"WindowArrange1", OKNO, "Упорядочить значки", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acCloseAll", OKNO, "З&акрыть все", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acHelpShow", HELP, "Вызов справки", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acQuestShow", HELP, "Практические вопросы", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acForum", HELP, "Форум", nullptr, nullptr, W::Modal, "TForumForm", 0, 0},
    {"acDesk", HELP, "Служба поддержки", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"Action5", HELP, "О программе", nullptr, nullptr, W::Own, nullptr, 0, 0},

    // -- tool-bar commands outside the menu ---------------------------------------------
    {"acDoRaschet", nullptr, "Расчет", nullptr, "Выполнить расчет", W::Own, nullptr, 0, 0},
    {"acDoNaladka", nullptr, "Наладка", nullptr, "Выполнить наладку", W::Own, nullptr, 0, 0},
    {"acTempRezhim", nullptr, "Температурный график", nullptr, "Температурный график источника", W::Own, nullptr, 0, 0},
    {"acSearch", nullptr, "Поиск", "Ctrl+F", nullptr, W::Own, "TSearchForm", 0, 0},
    {"acPrintSchem", nullptr, "Печать схемы", nullptr, nullptr, W::Modal, "TPrintSchemForm", 0, 0},
    {"acPezometr", nullptr, "Пьезометр", nullptr, nullptr, W::Own, nullptr, 0, 0},
    {"acPezoByPoints", nullptr, "Пьезометр по маршруту", nullptr,
        "Построение пьезометрического графика падения напоров по заданному маршруту", W::Own, nullptr, 0, 0},
    {"acPezoWay", nullptr, "Маршрут", nullptr, "Выбор маршрута", W::Own, nullptr, 0, C},
    {"acSelMarshrut", nullptr, "Выделить маршрут", nullptr, "Выделение маршрута на схеме", W::Own, nullptr, 0, 0},
    {"acMeasureLine", nullptr, "Линейка", nullptr, "Режим измерительной линейки", W::Own, nullptr, 0, C},
    {"NavigationBtn", nullptr, "Навигация", nullptr, "Открыть окно навигации по схеме", W::Own, "TNavigationForm", 0,
        C},
    {"ObjectsBtn", nullptr, "Объекты", nullptr, "Объекты/варианты схемы", W::Own, nullptr, 0, 0},
    // Its own handler: the window, then the main window's regime choice refilled.
    {"EditTeploKoefBtn", nullptr, "Коэф-ты", nullptr, "Редактировать коэффициенты теплопотребления", W::Own,
        "TPeriodForm", 0, 0},
    {"ExportVectorBtn", nullptr, "Экспорт", nullptr, "Экспортировать схему в векторный файл", W::Modal,
        "TExportSchemForm", 0, 0},
    {"SearchVektorTB", nullptr, "Поиск строений", nullptr, "Поиск строений на векторной подложке по наименованию",
        W::Modal, "TPodlFindForm", 0, 0},
    {"acImpSystemsParams", nullptr, "Параметры систем теплопотребления", nullptr, nullptr, W::Own, "TSysParamsImpForm",
        0, 0},
    {"Action2", nullptr, "Сводная таблица нагрузок потребителей", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acExcelImpTK", nullptr, "Тепловые камеры", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acExcelImpPodpor", nullptr, "Подпорные шайбы", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acObjects", nullptr, "Объекты", nullptr, nullptr, W::Nothing, nullptr, 0, 0},
    {"acBgndToSchem", nullptr, "Подложка -> Схема", nullptr, nullptr, W::Nothing, nullptr, 0, C},
    // -- buttons of the tool bars without a command of the menu --------------------------
    {"VPodvTeploNosTB", nullptr, "Количество подведенного теплоносителя", nullptr,
        "Количество подведенного теплоносителя", W::Own, nullptr, 0, C},
    {"VKolPodvTeplo", nullptr, "Теплота", nullptr, "Количество подведенной теплоты - Зависимая система отопления",
        W::Own, nullptr, 0, C},
    {"VPerepadTB", nullptr, "Перепад на вводе", nullptr, "Перепад на вводе", W::Own, nullptr, 0, C},
    {"VNaporObrTB", nullptr, "Уровень напора в обратном трубопроводе", nullptr,
        "Уровень напора в обратном трубопроводе", W::Own, nullptr, 0, C},
    {"VNagrTB", nullptr, "Подключенные системы теплопотребления", nullptr, "Подключенные системы теплопотребления",
        W::Own, nullptr, 0, C},
    {"DispPotrtb", nullptr, "Диспетч.", nullptr, nullptr, W::Own, nullptr, 0, C},
    {"VUdGidrPotTB", nullptr, "Потери", nullptr, "Удельные гидравлические потери на трубопроводах", W::Own, nullptr, 0,
        C},
    {"VDiamsTB", nullptr, "Диаметры", nullptr, "Диаметры трубопроводов", W::Own, nullptr, 0, C},
    {"VTipProklTB", nullptr, "Прокладка", nullptr, "Тип прокладки трубопроводов", W::Own, nullptr, 0, C},
    {"ViewPeriodsTb", nullptr, "Периоды", nullptr, "Раскрашивать по принадлежности к периоду закладки трубопровода",
        W::Own, nullptr, 0, C},
    {"VStreamTB", nullptr, "Направление потоков", nullptr, "Направление потоков", W::Own, nullptr, 0, C},
    {"VClosedUchBtn", nullptr, "Закрытые", nullptr, "Выделить закрытые трубопроводы", W::Own, nullptr, 0, C},
    {"VPNSTB", nullptr, "Подкачивающие насосные станции", nullptr, "Подкачивающие насосные станции", W::Own, nullptr, 0,
        C},
    {"VZadTB", nullptr, "Запорная арматура", nullptr, "Запорная арматура", W::Own, nullptr, 0, C},
    {"VRegTB", nullptr, "Регуляторы давления", nullptr, "Регуляторы давления", W::Own, nullptr, 0, C},
    {"DispIstokTB", nullptr, "Диспетч. ист.", nullptr, nullptr, W::Own, nullptr, 0, C},
    {"BalanceTypesCTPTB", nullptr, "Статусы баланса", nullptr, "Раскрашивать ЦТП по их балансовому статусу", W::Nothing,
        nullptr, 0, 0},
    {"SchemTB", nullptr, "Схема", nullptr, "Отображать схему", W::Own, nullptr, 0, C},
    {"HotPointsTB", nullptr, "Закладки", nullptr, "Показать/скрыть панель закладок", W::Own, "THotPointsForm", 0, C},
    {"VektorTB", nullptr, "Вектор", nullptr, "Отображать векторную подложку", W::Own, nullptr, 0, C},
    {"VektorCapsTB", nullptr, "Имена", nullptr, "Отображать наименования на векторной подложке", W::Own, nullptr, 0, C},
    {"RastrModeBtn", nullptr, "Правка", nullptr, "Перейти в режим редактирования растровой подложки", W::Own, nullptr,
        0, C},
    {"ShowRastrBtn", nullptr, "Растр", nullptr, "Отключить/включить отображение растровой подложки", W::Own, nullptr, 0,
        C},
    {"ShowRastrGridBtn", nullptr, "Сетка", nullptr, "Отключить/включить отображение сетки растровой подложки", W::Own,
        nullptr, 0, C},
    {"ShowRastrNumbersBtn", nullptr, "Номера", nullptr,
        "Отключить/включить отображение нумерации ячеек растровой подложки", W::Own, nullptr, 0, C},
    {"SaveRastBtn", nullptr, "Сохранить", nullptr, "Сохранить текущие настройки файлов растровой подложки", W::Own,
        nullptr, 0, 0},
    {"ShowVectorBtn", nullptr, "Вектор", nullptr, "Отображать векторную подложку", W::Own, nullptr, 0, C},
    {"ShowVectTracksBtn", nullptr, "Смещение", nullptr,
        "Настройка смещения и масштаба текущего файла векторной подложки", W::Own, nullptr, 0, C},
    {"SaveVectFileParamsBtn", nullptr, "Сохранить", nullptr, "Сохранение настроек текущего файла векторной подложки",
        W::Own, nullptr, 0, 0},
};

} // namespace

// Hands out the whole table in its written order, which groups rows by menu. Callers share one
// object for the life of the program and must not copy a row just to keep its address. The vector
// is filled during static initialisation, so call this once main has started, not from the
// constructor of another file's global object.
const std::vector<TCommandRow>& MainCommandTable()
{
    return kCommands;
}

// Finds a row by its exact, case-sensitive command name and returns null when there is none. Null
// is a normal answer: kToolBars also lists items such as NetworksCB and acMoveScreen that have no
// command row, so a caller passing tool-bar names must test the result. The pointer refers into
// kCommands and stays valid as long as that table; the caller does not own it.
const TCommandRow* FindMainCommand(const QString& name)
{
    // The index is built on the first call and kept, and C++ guarantees that this happens once
    // even if several threads arrive together. Nothing refreshes it later, which is sound because
    // kCommands is const. A first call before kCommands is constructed would fix an incomplete
    // index for the whole run.
    static const QHash<QString, const TCommandRow*> index = [] {
        QHash<QString, const TCommandRow*> h;
        // The loop variable has to be a reference. With a copy, the address stored below would
        // point at a loop local that is gone after each pass, instead of at the row inside
        // kCommands. Names go through fromLatin1, so they must stay plain ASCII, unlike the
        // Cyrillic captions. If a name occurred twice, insert would replace the earlier entry and
        // the later row would win.
        for (const TCommandRow& r : kCommands)
            h.insert(QString::fromLatin1(r.Name), &r);
        // The hash stores addresses of rows in kCommands and none into itself, so handing it from
        // the lambda to the static variable leaves every pointer valid.
        return h;
    }();
    // Using value with an explicit default leaves the const index unchanged on a miss. For
    // example, "acSearch" yields its row with Ctrl+F, while "acsearch" and an unlisted name both
    // yield null.
    return index.value(name, nullptr);
}

namespace {

// Controls the window places itself are named by their control names (NetworksCB ...).
const std::vector<TToolBarRow> kToolBars = {
    {"RaschetToolBar", "Расчет", false,
        {{"NetworksLabel", nullptr, nullptr}, {"NetworksCB", nullptr, nullptr}, {"TempEdit", nullptr, nullptr},
            {"TempBtn", nullptr, nullptr}, {"acDoRaschet", "DoRaschetBtn", nullptr},
            {"acDoNaladka", "DoNaladkaBtn", nullptr}, {"acTempRezhim", "TempRezhimBtn", "t°"}}},
    {"tbMode", "Инфо/Ред", false, {{"InfoObjMode", "InfoBtn", nullptr}, {"acEditObjMode", "EditBtn", nullptr}}},
    {"TeploKoefPanel", "Тепловые коэф-ты", false,
        {{"TeploKoefCBox", nullptr, nullptr}, {"EditTeploKoefBtn", nullptr, nullptr}}},
    {"DbObjectsPanel", "Контура/Объекты", false,
        {{"ObjectsBtn", nullptr, nullptr}, {"KonturEdit", nullptr, nullptr}, {"GoToParentBt", nullptr, nullptr}}},
    {"LayerPanel", "Слои", false, {{"LayerCB", nullptr, nullptr}, {"LayerSB", nullptr, nullptr}}},
    {"ServiceToolBar", "Сервис", true,
        {{"acSearch", "SearchBtn", nullptr}, {"acPrintSchem", "PrintSchemBtn", nullptr},
            {"acMoveScreen", "MoveModeBtn", nullptr}, {"NavigationBtn", nullptr, nullptr},
            {"acMeasureLine", "MeasureLineBtn", nullptr}, {"acSelElems", "SelRegimBtn", nullptr},
            {"ScaleUpDown", nullptr, nullptr}}},
    {"PezoToolBar", "Пьезометр", false,
        {{"acPezometr", "PezoBtn", nullptr}, {"acPezoByPoints", "PezoByPointsBtn", "По маршруту"},
            {"acPezoWay", "PezoPointsBtn", nullptr}, {"acSelMarshrut", "SelMarshrutBtn", nullptr}}},
    {"ViewsToolBar", "Режимы отображения схемы", true,
        {{"VPodvTeploNosTB", nullptr, "Теплоноситель"}, {"VKolPodvTeplo", nullptr, nullptr},
            {"VPerepadTB", nullptr, "Перепад"}, {"VNaporObrTB", nullptr, "Напор обр."}, {"VNagrTB", nullptr, "Системы"},
            {"DispPotrtb", nullptr, nullptr}, {"VUdGidrPotTB", nullptr, nullptr}, {"VDiamsTB", nullptr, nullptr},
            {"VTipProklTB", nullptr, nullptr}, {"ViewPeriodsTb", nullptr, nullptr}, {"VStreamTB", nullptr, "Поток"},
            {"VClosedUchBtn", nullptr, nullptr}, {"VPNSTB", nullptr, "ПНС"}, {"VZadTB", nullptr, "Арматура"},
            {"VRegTB", nullptr, "Регуляторы"}, {"DispIstokTB", nullptr, nullptr},
            {"BalanceTypesCTPTB", nullptr, nullptr}}},
    {"tbRastr", "Растровая подложка", true,
        {{"ShowRastrBtn", nullptr, nullptr}, {"ShowRastrGridBtn", nullptr, nullptr},
            {"ShowRastrNumbersBtn", nullptr, nullptr}, {"RastrModeBtn", nullptr, nullptr},
            {"SaveRastBtn", nullptr, nullptr}}},
    {"tbVector", "Векторная подложка", false,
        {{"ShowVectorBtn", nullptr, nullptr}, {"ShowVectTracksBtn", nullptr, nullptr},
            {"SaveVectFileParamsBtn", nullptr, nullptr}, {"ExportVectorBtn", nullptr, nullptr}}},
    {"tbSchem", "Работа со схемой", false,
        {{"SchemTB", nullptr, nullptr}, {"HotPointsTB", nullptr, nullptr}, {"VektorTB", nullptr, nullptr},
            {"VektorCapsTB", nullptr, nullptr}, {"SearchVektorTB", nullptr, nullptr}}},
};

// Joins a menu command, a short text key and the bar's name in kToolBars. The third column must
// equal the first field of a tool-bar row; titles will not do, since acSchemPanel is captioned
// "Отображение схемы" while tbSchem is titled "Работа со схемой". Ten of the eleven bars are
// listed: ServiceToolBar has no switch here and no show/hide command in the menu.
const std::vector<TSwitchRow> kPanelSwitches = {
    {"acRasPanel", "Raschet", "RaschetToolBar"},
    {"acViewsPanel", "Views", "ViewsToolBar"},
    {"acPezoPanel", "Pezometr", "PezoToolBar"},
    {"acInfRedPanel", "Info/Red", "tbMode"},
    {"acTepKoef", "TKoef", "TeploKoefPanel"},
    {"acLayersPanel", "Layers", "LayerPanel"},
    {"acKontPanel", "Kont/Obj", "DbObjectsPanel"},
    {"acRastrPanel", "Rastr", "tbRastr"},
    {"acSchemPanel", "Schem", "tbSchem"},
    {"acVectorPanel", "Vector", "tbVector"},
};

// Uses the same row type as the panel switches, but the third column is null throughout because
// these commands switch search pages, not tool bars. The second column names the page and is null
// for acSearchPozhGidrPanel, so code reading it must allow for null before making a string or
// comparing. Row order differs from the search submenu: TXT follows Zad here but comes last there,
// so match by command name.
const std::vector<TSwitchRow> kSearchPages = {
    {"acSearchFullPotrPanel", "PotrRash", nullptr},
    {"acSearchSokrPotrPanel", "PotrSokr", nullptr},
    {"acSearchCTPPanel", "CTP", nullptr},
    {"acSearchIstPanel", "Ist", nullptr},
    {"acSearchPNSPanel", "PNS", nullptr},
    {"acSearchReservuarPanel", "Reservuar", nullptr},
    {"acSearchZadPanel", "Zad", nullptr},
    {"acSearchTXTPanel", "TXT", nullptr},
    {"acSearchShaibPanel", "Shaiba", nullptr},
    {"acSearchTKPanel", "TKUzel", nullptr},
    {"acSearchRegulPanel", "Regul", nullptr},
    {"acSearchPeremPanel", "Perem", nullptr},
    {"acSearchSchetPanel", "Schet", nullptr},
    {"acSearchPozhGidrPanel", nullptr, nullptr},
};

} // namespace

// Gives the bars with their items in display order. An item's first field is a command name or the
// name of a control the window places itself; the second, when set, is a separate control name, as
// in acSearch with SearchBtn; the third, when set, is a shorter text, as "ПНС" for VPNSTB, whose
// command caption is "Подкачивающие насосные станции". With the third field null, the caption has
// to come from the command row.
const std::vector<TToolBarRow>& MainToolBarTable()
{
    // Returned by reference, so the names and nested item lists are not copied and remain valid
    // for the whole run. As with the command table, do not call this while globals are still being
    // constructed.
    return kToolBars;
}
// Use this to go from a panel command to its bar, or back from a bar to the command whose check
// mark should follow it. A search for ServiceToolBar finds no row, and that has to be accepted as
// a bar without a switch.
const std::vector<TSwitchRow>& PanelSwitchTable()
{
    return kPanelSwitches;
}
// Kept apart from PanelSwitchTable although the row type is the same: here the third field is
// always null, so code written for panels that looks up a tool bar by that field cannot be run
// over these rows unchanged.
const std::vector<TSwitchRow>& SearchPageTable()
{
    return kSearchPages;
}
