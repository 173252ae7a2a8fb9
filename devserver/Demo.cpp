#include "Demo.h"

#include "Handlers.h"
#include "Models.h"
#include "Storage.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr int kAdminRole = 1;
constexpr int kViewerRole = 2;

// Rules the client asks for; the administrator has full access to each, the
// viewer reads.
const char* const kRules[] = {
    "fn_Edit",
    "Layers",
    "Dat_Obj_Edit",
    "Dat_Obj_Versions",
    "Dat_Obj_Del",
    "Dat_Obj_New",
    "Dat_Obj_Acc",
    "Dat_Kont_New",
    "Dat_Kont_Del",
    "Dat_Kont_Edit",
    "Dat_Kont_New_Acc",
    "Dat_Potr_Caption",
    "Dat_Elems_GroupRed",
    "Ish_Import_Excel",
    "Spravochnik_Diams",
    "Spravochnik_Elevators",
    "Spravochnik_Prin",
    "Spravochnik_Nazn",
    "Spravochnik_Otvet",
    "Spravochnik_Armat",
    "Spravochnik_Isolation",
    "Spravochnik_NormTempTepl",
    "Spravochnik_NormTeplPoteri",
    "Spravochnik_TeploPribor",
    "Spravochnik_Plotnost",
    "Spravochnik_SARZ",
    "Spravochnik_Periods",
};

void AddRole(TStorage& db, int id, const QString& caption) {
  db.Exec(QStringLiteral("INSERT OR IGNORE INTO roles (Id, Caption) VALUES (?, ?)"), {id, caption});
}

// ---- Generated towns

// Directories the towns refer to.
void AddDirectories(TStorage& db) {
  const QString city = QStringLiteral("INSERT OR IGNORE INTO cities (Id, Caption) VALUES (?, ?)");
  db.Exec(city, {1, QStringLiteral("Демоград")});
  db.Exec(city, {2, QStringLiteral("пос. Северный")});
  const QString net = QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase, Sign) VALUES (?, ?, ?, ?)");
  db.Exec(net, {1, QStringLiteral("Отопление"), 0, QStringLiteral("Т")});
  db.Exec(net, {2, QStringLiteral("ГВС"), 1, QStringLiteral("Г")});
  db.Exec(net, {3, QStringLiteral("Водопровод"), 2, QStringLiteral("В")});
  const QString tip = QStringLiteral("INSERT OR IGNORE INTO tips (Id, TipInfo) VALUES (?, ?)");
  db.Exec(tip, {1, QStringLiteral("Колесо мыши меняет масштаб схемы вокруг курсора.")});
  db.Exec(tip, {2, QStringLiteral("Ctrl+E переключает режимы Инфо и Редактор.")});
  db.Exec(tip, {3, QStringLiteral("Двойной щелчок по панели активного источника показывает его на схеме.")});
  const QString koef = QStringLiteral("INSERT OR IGNORE INTO teplo_koef (Id, IdObject, Caption) VALUES (?, 0, ?)");
  db.Exec(koef, {1, QStringLiteral("Рабочие дни")});
  db.Exec(koef, {2, QStringLiteral("Выходные дни")});
}

constexpr int kHeat = 1;
constexpr int kHotWater = 2;

const char* const kStreets[] = {"Садовая", "Лесная",     "Заводская", "Школьная", "Молодёжная",
                                "Центральная", "Полевая", "Набережная", "Советская", "Мира"};

// Standard pipe sizes: inner, nominal, outer diameter, mm.
const double kSizes[][3] = {{309, 300, 325}, {259, 250, 273}, {207, 200, 219}, {150, 150, 159},
                            {100, 100, 108}, {82, 80, 89},    {51, 50, 57}};
constexpr int kSizeCount = sizeof(kSizes) / sizeof(kSizes[0]);

// One scheme row to write; points are absolute scheme coordinates.
struct TRowSpec {
  int Tip = 0;
  QList<QPointF> Points;  // none: a point object at Xo, Yo
  double Xo = 0, Yo = 0;
  bool Anchored = false;  // labels: the first point is the origin (never re-based)
  double Xcap = 0, Ycap = 0;
  QString Cod;
  int Vid = 0;
  int Kontur = -1;
  int Network = 0;
  int ZBuf = 100000;
  int Nusel = 0, Kusel = 0, UNusel = 0, UKusel = 0;
  QString Structure, VvodNumber, Block, Number, ShortCap, Cap, AbonNumber;
  QString TkSign;
  int TkColor = 0, TkGeom = 0, TkSize = 0;
};

double Length(const QList<QPointF>& pts) {
  double l = 0;
  for (int i = 1; i < pts.size(); ++i) l += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
  return l;
}

QList<QPointF> Rect(double x, double y, double w, double h) {
  return {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)};
}

class TTownBuilder {
public:
  TTownBuilder(TStorage& db, int model, int budget)
      : fModel(model), fBudget(budget), fRng(20240611u + static_cast<unsigned>(budget)),
        fRow(db, QStringLiteral(
                     "INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, Xcap, Ycap, Cod, Vid, IdKontur, IdNetwork, "
                     "zBuf, Nusel, Kusel, UNusel, UKusel, Structure, VvodNumber, Block, Number, ShortCap, Cap, AbonNumber, "
                     "TkSign, TkColor, TkGeom, TkSize) VALUES (?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, ''), ?, ?, ?, ?, ?, ?, ?, ?, "
                     // an empty text may bind as NULL
                     "COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), "
                     "COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?)")),
        fSection(db, QStringLiteral("INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DiamU_P, DiamU_O, DiamN_P, "
                                    "DiamN_O, DlinaP, DlinaO, RashodP, RashodO, DataRem) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
        fValve(db, QStringLiteral("INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr, StepP, StepO) VALUES (?, ?, 1, 1, ?, ?)")),
        fKanalPipe(db, QStringLiteral("INSERT INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)")),
        fText(db, QStringLiteral("INSERT INTO texts (IdObject, X, Y, X0, Y0, X1, Y1, X2, Y2, X3, Y3, Cap, FontName, "
                                 "FontHeight, FontColor, FontBold, IdNetwork) VALUES (?, ?, ?, 0, 0, ?, 0, ?, ?, 0, ?, ?, "
                                 "'Arial', ?, 0, ?, 0)")),
        fKontur(db, QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, AccessScope) VALUES (?, ?, ?, 2)")) {}

  int Budget() const { return fBudget; }
  int Rand(int n) { return static_cast<int>(fRng() % static_cast<unsigned>(n)); }

  int Kontur(int parent, const QString& caption) { return fKontur.RunInsert({fModel, parent, caption}); }

  // An element counted against the budget (labels are not); 0 when it is spent.
  int Element(const TRowSpec& r) {
    if (fBudget <= 0) return 0;
    --fBudget;
    return Write(r);
  }
  int Label(const TRowSpec& r) { return Write(r); }

  void Section(int id, int size, double length, int year) {
    const double* d = kSizes[std::clamp(size, 0, kSizeCount - 1)];
    const double flow = 5 + Rand(1200) / 10.0;
    fSection.Run({id, d[0], d[0], d[1], d[1], d[2], d[2], length, length, flow, flow, QString::number(year)});
  }
  void Valve(int id, int chamber, bool closed) { fValve.Run({id, chamber, closed ? 1.0 : 0.0, 0.0}); }
  void KanalPipe(int kanal, int pipe) {
    if (kanal > 0 && pipe > 0) fKanalPipe.Run({kanal, pipe});
  }
  void Text(double x, double y, const QString& cap, int height, bool bold) {
    const double w = cap.size() * height * 0.6 + 2;
    fText.Run({fModel, x, y, w, w, height, height, cap, height, bold ? 1 : 0});
  }

private:
  int Write(const TRowSpec& r) {
    double xo = r.Xo, yo = r.Yo;
    QByteArray blob;
    if (!r.Points.isEmpty()) {
      if (r.Anchored) {
        xo = r.Points.first().x();
        yo = r.Points.first().y();
      } else {
        xo = r.Points.first().x();
        yo = r.Points.first().y();
        for (const QPointF& p : r.Points) {
          xo = std::min(xo, p.x());
          yo = std::min(yo, p.y());
        }
      }
      blob.reserve(8 * r.Points.size());
      for (const QPointF& p : r.Points)
        for (const float v : {static_cast<float>(p.x() - xo), static_cast<float>(p.y() - yo)}) {
          quint32 bits = 0;
          std::memcpy(&bits, &v, sizeof bits);
          const quint32 le = qToLittleEndian(bits);
          blob.append(reinterpret_cast<const char*>(&le), sizeof le);
        }
    }
    return fRow.RunInsert({fModel, r.Tip, xo, yo, r.Points.isEmpty() ? QVariant() : QVariant(blob),
                           static_cast<int>(r.Points.size()), r.Xcap, r.Ycap, r.Cod, r.Vid, r.Kontur, r.Network, r.ZBuf,
                           r.Nusel, r.Kusel, r.UNusel, r.UKusel, r.Structure, r.VvodNumber, r.Block, r.Number, r.ShortCap,
                           r.Cap, r.AbonNumber, r.TkSign, r.TkColor, r.TkGeom, r.TkSize});
  }

  int fModel;
  int fBudget;
  std::mt19937 fRng;  // its sequence is fixed by the standard: the same town on every platform
  TReusedStatement fRow, fSection, fValve, fKanalPipe, fText, fKontur;
};

// Drawing orders: areas under lines under point objects under labels.
constexpr int kZArea = 1000, kZChannel = 1500, kZPipe = 2000, kZPoint = 3000, kZLabel = 4000;

struct TQuarter {
  int Kontur = 0;
  double X0 = 0, Y0 = 0;  // top-left corner of the built-up area
  QPointF Chamber;        // the chamber at the street corner before the quarter
  int ChamberId = 0;
  QString Street;
  int Houses = 0;
  int Slots = 0;
};

constexpr double kQuarter = 1000;  // side of a quarter
constexpr double kStep = 1200;     // quarter plus street
constexpr int kSlotCols = 12, kSlotRows = 22;

void BuildTown(TTownBuilder& b, int elements) {
  const int quarters = std::max(1, (elements + 399) / 400);
  const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quarters)))));
  const int rows = (quarters + cols - 1) / cols;

  // Contours: a district per row of quarters, a quarter contour inside it.
  QList<int> districts;
  QList<TQuarter> q(quarters);
  for (int r = 0; r < rows; ++r) districts.append(b.Kontur(0, QStringLiteral("Район %1").arg(r + 1)));
  for (int i = 0; i < quarters; ++i) {
    const int r = i / cols, col = i % cols;
    q[i].Kontur = b.Kontur(districts[r], QStringLiteral("Квартал %1").arg(i + 1));
    q[i].X0 = 400 + col * kStep;
    q[i].Y0 = 300 + r * kStep;
    q[i].Chamber = QPointF(q[i].X0 - 100, q[i].Y0 - 100);
    q[i].Street = QString::fromUtf8(kStreets[r % (sizeof(kStreets) / sizeof(kStreets[0]))]);
  }

  // A boiler house at the start of every row feeds the row's main line.
  QList<int> boilers;
  for (int r = 0; r < rows; ++r) {
    const double y = 300 + r * kStep - 100;
    TRowSpec s;
    s.Tip = SchemTip::Kotel;
    s.Vid = 1;
    s.Points = Rect(60, y - 40, 100, 80);
    s.Cod = QStringLiteral("Котельная №%1").arg(r + 1);
    s.Ycap = -20;
    s.Kontur = districts[r];
    s.Network = kHeat;
    s.ZBuf = kZArea;
    boilers.append(b.Element(s));
    b.Text(60, y - 120, QStringLiteral("ул. %1").arg(q[r * cols].Street), 14, true);
  }

  // Main lines: boiler -> valve -> chamber, quarter after quarter; a hot-water
  // line beside it in the same channel section.
  for (int i = 0; i < quarters; ++i) {
    const int r = i / cols, col = i % cols;
    TQuarter& qu = q[i];
    const int prev = col == 0 ? boilers[r] : q[i - 1].ChamberId;
    const QPointF from = col == 0 ? QPointF(160, qu.Chamber.y()) : q[i - 1].Chamber;
    const QPointF valveAt(qu.Chamber.x() - 40, qu.Chamber.y());

    TRowSpec tk;
    tk.Tip = SchemTip::TKam;
    tk.Xo = qu.Chamber.x();
    tk.Yo = qu.Chamber.y();
    tk.Xcap = 10;
    tk.Ycap = -16;
    tk.Cod = QStringLiteral("ТК-%1").arg(i + 1);
    tk.Kontur = qu.Kontur;
    tk.TkSign = QStringLiteral("ТК");
    tk.TkColor = 0xC0C0C0;
    tk.TkSize = 12;
    tk.ZBuf = kZPoint;
    qu.ChamberId = b.Element(tk);

    TRowSpec zd;
    zd.Tip = SchemTip::Zadvizhka;
    zd.Xo = valveAt.x();
    zd.Yo = valveAt.y();
    zd.Points = {QPointF(valveAt.x() - 6, valveAt.y() - 6), QPointF(valveAt.x() + 6, valveAt.y() + 6)};
    zd.Cod = QStringLiteral("З-%1").arg(i + 1);
    zd.Kontur = qu.Kontur;
    zd.Network = kHeat;
    zd.ZBuf = kZPoint;
    const int valve = b.Element(zd);
    if (valve > 0) b.Valve(valve, qu.ChamberId, b.Rand(10) == 0);

    const int size = std::min(col, kSizeCount - 2);
    const int year = 1975 + b.Rand(48);
    int main = 0;
    if (prev > 0 && valve > 0) {
      TRowSpec p;
      p.Tip = SchemTip::Pipe;
      p.Points = {from, valveAt};
      p.Kontur = qu.Kontur;
      p.Network = kHeat;
      p.ZBuf = kZPipe;
      p.Nusel = prev;
      p.Kusel = valve;
      main = b.Element(p);
      if (main > 0) b.Section(main, size, Length(p.Points), year);
    }
    if (valve > 0 && qu.ChamberId > 0) {
      TRowSpec p;
      p.Tip = SchemTip::Pipe;
      p.Points = {valveAt, qu.Chamber};
      p.Kontur = qu.Kontur;
      p.Network = kHeat;
      p.ZBuf = kZPipe;
      p.Nusel = -valve;  // from the valve's outlet
      p.Kusel = qu.ChamberId;
      const int id = b.Element(p);
      if (id > 0) b.Section(id, size, Length(p.Points), year);
    }
    int hot = 0;
    int kanal = 0;
    if (prev > 0 && qu.ChamberId > 0) {
      TRowSpec p;
      p.Tip = SchemTip::Pipe;
      p.Points = {from + QPointF(0, 10), qu.Chamber + QPointF(0, 10)};
      p.Kontur = qu.Kontur;
      p.Network = kHotWater;
      p.ZBuf = kZPipe;
      p.Nusel = prev;
      p.Kusel = qu.ChamberId;
      hot = b.Element(p);
      if (hot > 0) b.Section(hot, size + 2, Length(p.Points), year);

      TRowSpec k;
      k.Tip = SchemTip::Kanal;
      k.Points = {from + QPointF(0, -8), qu.Chamber + QPointF(0, 18)};
      k.Kontur = qu.Kontur;
      k.ZBuf = kZChannel;
      k.UNusel = prev;
      k.UKusel = qu.ChamberId;
      kanal = b.Element(k);
      if (kanal > 0) {
        b.Section(kanal, size, Length({from, qu.Chamber}), year);
        b.KanalPipe(kanal, main);
        b.KanalPipe(kanal, hot);
      }
    }
    const QPointF mid((from.x() + qu.Chamber.x()) / 2, qu.Chamber.y());
    if (main > 0) {
      TRowSpec l;
      l.Tip = SchemTip::PipeLab;
      l.Anchored = true;
      l.Points = {mid, mid + QPointF(40, -60)};
      l.Cod = QString::number(main);
      l.Kontur = qu.Kontur;
      l.Network = kHeat;
      l.ZBuf = kZLabel;
      b.Label(l);
    }
    if (kanal > 0) {
      TRowSpec l;
      l.Tip = SchemTip::UchLab;
      l.Anchored = true;
      l.Points = {mid + QPointF(0, 18), mid + QPointF(40, 70)};
      l.Cod = QString::number(kanal);
      l.Kontur = qu.Kontur;
      l.ZBuf = kZLabel;
      b.Label(l);
    }
    b.Text(qu.X0 + 10, qu.Y0 - 40, QStringLiteral("Квартал %1").arg(i + 1), 10, false);
  }

  // A CTP in every fourth quarter, fed from the quarter's chamber.
  for (int i = 1; i < quarters && b.Budget() >= 2; i += 4) {
    TQuarter& qu = q[i];
    if (qu.ChamberId <= 0) continue;
    TRowSpec c;
    c.Tip = SchemTip::CTP;
    c.Vid = 2;
    c.Points = Rect(qu.X0 + kQuarter - 90, qu.Y0 - 80, 70, 50);
    c.Cod = QStringLiteral("ЦТП-%1").arg(i + 1);
    c.Ycap = -16;
    c.Kontur = qu.Kontur;
    c.Network = kHeat;
    c.ZBuf = kZArea;
    const int ctp = b.Element(c);
    TRowSpec p;
    p.Tip = SchemTip::Pipe;
    p.Points = {qu.Chamber, QPointF(qu.X0 + kQuarter - 90, qu.Chamber.y()), QPointF(qu.X0 + kQuarter - 90, qu.Y0 - 55)};
    p.Kontur = qu.Kontur;
    p.Network = kHeat;
    p.ZBuf = kZPipe;
    p.Nusel = qu.ChamberId;
    p.Kusel = ctp;
    const int pipe = b.Element(p);
    b.Section(pipe, 3, Length(p.Points), 1990 + b.Rand(30));
  }

  // Consumers, one quarter after another, each with its branch from the
  // quarter's chamber; what the budget leaves over becomes nodes.
  for (int k = 0; b.Budget() > 0; ++k) {
    TQuarter& qu = q[k % quarters];
    const int slot = qu.Slots++;
    const bool room = slot < kSlotCols * kSlotRows && qu.ChamberId > 0;
    const double x = qu.X0 + 40 + (slot % kSlotCols) * 78;
    const double y = qu.Y0 + 40 + ((slot / kSlotCols) % kSlotRows) * 42;
    if (!room || b.Budget() < 2) {
      TRowSpec u;
      u.Tip = SchemTip::Usel;
      u.Xo = x + b.Rand(50);
      u.Yo = y + b.Rand(30);
      u.Cod = QStringLiteral("У-%1").arg(k + 1);
      u.Kontur = qu.Kontur;
      u.Network = kHeat;
      u.ZBuf = kZPoint;
      b.Element(u);
      continue;
    }
    const int house = ++qu.Houses;
    TRowSpec c;
    c.Tip = SchemTip::Potreb;
    c.Points = Rect(x, y, 56, 30);
    c.Cod = QStringLiteral("%1, %2").arg(qu.Street).arg(house);
    c.Kontur = qu.Kontur;
    c.Network = kHeat;
    c.ZBuf = kZArea;
    c.ShortCap = QStringLiteral("ул. ") + qu.Street;
    c.Cap = QStringLiteral("улица ") + qu.Street;
    c.Number = QString::number(house);
    c.Block = house % 7 == 0 ? QStringLiteral("2") : QString();
    c.VvodNumber = QStringLiteral("1");
    c.AbonNumber = QString::number(100000 + k);
    const int potr = b.Element(c);
    TRowSpec p;
    p.Tip = SchemTip::Pipe;
    p.Points = {qu.Chamber, QPointF(qu.Chamber.x() + 40, y + 15), QPointF(x, y + 15)};
    p.Kontur = qu.Kontur;
    p.Network = kHeat;
    p.ZBuf = kZPipe;
    p.Nusel = qu.ChamberId;
    p.Kusel = potr;
    const int pipe = b.Element(p);
    b.Section(pipe, 5 + b.Rand(2), Length(p.Points), 1970 + b.Rand(50));
  }
}

int FirstBaseModel(TStorage& db) {
  QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM models WHERE IdFrom = 0 ORDER BY Id LIMIT 1"));
  return q.next() ? q.value(0).toInt() : 0;
}

int FirstTopKontur(TStorage& db, int model) {
  QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = ? AND IdFrom = 0 ORDER BY Id LIMIT 1"), {model});
  return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace

void CreateDemoAccounts(TStorage& db) {
  db.Begin();
  try {
    AddRole(db, kAdminRole, QStringLiteral("Администратор"));
    AddRole(db, kViewerRole, QStringLiteral("Просмотр"));
    for (const char* rule : kRules) {
      const QString name = QString::fromLatin1(rule);
      db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 2)"),
              {kAdminRole, name});
      db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 1)"),
              {kViewerRole, name});
    }
    const QString insertUser = QStringLiteral(
        "INSERT OR IGNORE INTO users (Id, OsLogin, FIO, RoleId, ReadOnly, AllKontursAllowed, DynamicLoading, "
        "CanEditBase, PingInterval, IdUserRes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.Exec(insertUser, {1, QStringLiteral("admin"), QStringLiteral("Иванов Иван Иванович"), kAdminRole, 0, 1, 0, 1, 30000, 0});
    db.Exec(insertUser, {2, QStringLiteral("engineer"), QStringLiteral("Петров Пётр Петрович"), kAdminRole, 0, 1, 1, 0, 30000, 1});
    db.Exec(insertUser, {3, QStringLiteral("viewer"), QStringLiteral("Сидорова Анна Сергеевна"), kViewerRole, 1, 0, 0, 0, 60000, 0});
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
}

void MapDemoUser(TStorage& db, const QString& osLogin) {
  AddRole(db, kAdminRole, QStringLiteral("Администратор"));
  db.Exec(QStringLiteral("INSERT INTO users (OsLogin, FIO, RoleId, ReadOnly, PingInterval) VALUES (?, ?, ?, 0, 30000) "
                         "ON CONFLICT(OsLogin) DO UPDATE SET RoleId = excluded.RoleId, ReadOnly = 0, PingInterval = 30000"),
          {osLogin, osLogin, kAdminRole});
  SetDemoPlace(db);
}

void CreateDemoData(TStorage& db) {
  CreateDemoAccounts(db);
  const int base = GenerateTown(db, 8000, QStringLiteral("Демоград"));
  InTransaction(db, [&] {
    QList<int> networks;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM network_types ORDER BY Id"));
    while (q.next()) networks.append(q.value(0).toInt());

    TNewModel v;
    v.Parent = base;
    v.Caption = QStringLiteral("Демоград (реконструкция)");
    v.DopInfo = QStringLiteral("Вариант реконструкции всей сети");
    v.IdRole = kAdminRole;
    v.IdCity = 1;
    const int whole = CreateVariant(db, v, {0, 0, 0, networks});
    CopyModelLayers(db, base, whole);

    TNewModel d = v;
    d.Parent = whole;
    d.Caption = QStringLiteral("Демоград (реконструкция) - Район 1");
    d.DopInfo = QStringLiteral("Район 1 с кварталами");
    const int district = CreateVariant(db, d, {2, FirstTopKontur(db, whole), 0, networks});
    CopyModelLayers(db, whole, district);
    return district;
  });
  SetDemoPlace(db);
}

int GenerateTown(TStorage& db, int elements, const QString& caption) {
  return InTransaction(db, [&] {
    AddDirectories(db);
    TNewModel m;
    m.Caption = caption;
    m.IdCity = 1;
    m.DopInfo = QStringLiteral("Сгенерированный город: %1 элементов схемы").arg(elements);
    const int model = InsertModel(db, m);
    TTownBuilder b(db, model, elements);
    BuildTown(b, elements);
    AddBaseLayer(db, model);
    return model;
  });
}

void SetDemoPlace(TStorage& db) {
  const int model = FirstBaseModel(db);
  if (model <= 0) return;
  const int kontur = FirstTopKontur(db, model);
  db.Exec(QStringLiteral("INSERT INTO user_params (UserId, LastObject, LastKontur) SELECT Id, ?, ? FROM users WHERE true "
                         "ON CONFLICT(UserId) DO UPDATE SET LastObject = excluded.LastObject, LastKontur = excluded.LastKontur "
                         "WHERE LastObject <= 0"),
          {model, kontur > 0 ? kontur : -1});
}
