#include "shell/ParamSet.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/RemoteValue.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

TParamSet ParamSet;

namespace {

// Reads one section. Keys and section names are ASCII.
class TSectionReader {
public:
  TSectionReader(const TIniFile& ini, const char* section) : fIni(ini), fSection(QLatin1String(section)) {}

  bool Bool(const char* key, bool def) const { return fIni.ReadBool(fSection, QLatin1String(key), def); }
  int Int(const char* key, int def) const { return fIni.ReadInteger(fSection, QLatin1String(key), def); }
  double Float(const char* key, double def) const { return fIni.ReadFloat(fSection, QLatin1String(key), def); }
  QString Str(const char* key, const QString& def) const { return fIni.ReadString(fSection, QLatin1String(key), def); }

  // An integer key of a narrower field: a value the field cannot hold counts
  // as malformed.
  template <class T>
  T Small(const char* key, T def) const {
    const int v = Int(key, def);
    if (v < static_cast<int>(std::numeric_limits<T>::min()) || v > static_cast<int>(std::numeric_limits<T>::max()))
      return def;
    return static_cast<T>(v);
  }

  float Single(const char* key, float def) const {
    const double v = Float(key, def);
    return std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()) ? def : static_cast<float>(v);
  }

  // A number kept as the text typed in an edit box; a text that is not a
  // number gives the default.
  double TypedNumber(const char* key, double def) const {
    double v = 0;
    return TIniFile::ParseFloat(Str(key, QString()), v) ? v : def;
  }

private:
  const TIniFile& fIni;
  const QString fSection;
};

// Shortest text that reads back as the same single-precision value (a float
// widened to double would be written with its binary tail: 0.00100000004749745).
QString FormatSingle(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

// Writes keys one by one until a write fails.
class TKeyWriter {
public:
  explicit TKeyWriter(TIniFile& ini) : fIni(ini) {}

  TKeyWriter& Bool(const char* section, const char* key, bool v) {
    if (fOk) fOk = fIni.WriteBool(QLatin1String(section), QLatin1String(key), v);
    return *this;
  }
  TKeyWriter& Int(const char* section, const char* key, int v) {
    if (fOk) fOk = fIni.WriteInteger(QLatin1String(section), QLatin1String(key), v);
    return *this;
  }
  TKeyWriter& Float(const char* section, const char* key, double v) {
    if (fOk) fOk = fIni.WriteFloat(QLatin1String(section), QLatin1String(key), v);
    return *this;
  }
  TKeyWriter& Single(const char* section, const char* key, float v) { return Str(section, key, FormatSingle(v)); }
  TKeyWriter& Str(const char* section, const char* key, const QString& v) {
    if (fOk) fOk = fIni.WriteString(QLatin1String(section), QLatin1String(key), v);
    return *this;
  }

  bool Ok() const { return fOk; }

private:
  TIniFile& fIni;
  bool fOk = true;
};

QString FtpPasswordKey(const TIniFile& ini) {
  return QStringLiteral("FTPUpdate/password ") + QDir::cleanPath(QFileInfo(ini.FileName()).absoluteFilePath());
}

}  // namespace

// ---------------------------------------------------------------------------
// The settings files

QString MainSettingsFileName() { return QDir(TMainCForm::ProgramDir()).filePath(QStringLiteral("VDclient.ini")); }

QString ActiveSettingsFileName() {
  if (IniOnServer) return IniPath + QStringLiteral("VDclient") + QString::number(UserId) + QStringLiteral(".ini");
  return MainSettingsFileName();
}

// ---------------------------------------------------------------------------
// Derivations

bool GridTypeFromIndex(int index, TGridType& type) {
  switch (index) {
    case 0: type = gtNone; return true;
    case 1: type = gtMeters; return true;
    case 2: type = gtPixels; return true;
    default: return false;
  }
}

int GridTypeIndex(TGridType type) {
  switch (type) {
    case gtMeters: return 1;
    case gtPixels: return 2;
    case gtNone: break;
  }
  return 0;
}

std::uint8_t CalcMNumCaps(const TViewObj& v) {
  return static_cast<std::uint8_t>((v.MDiam ? 1 : 0) + (v.MDlina ? 1 : 0) + (v.MRashod || v.MDateRem ? 1 : 0));
}

void CheckWindMonitors(TWindMonitors& m, int monitorCount) {
  const int last = std::max(monitorCount, 1) - 1;
  for (int* index : {&m.Ish, &m.Res, &m.Poteri, &m.Otchetu, &m.Energy, &m.Params, &m.PezoGraf, &m.TempGraf, &m.Print,
                     &m.KontObj}) {
    // A negative index names no monitor either; it would index out of the list.
    if (*index > last || *index < 0) *index = 0;
  }
}

int MonitorCount() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1;
  return std::max<int>(static_cast<int>(QGuiApplication::screens().size()), 1);
}

// ---------------------------------------------------------------------------
// Reading

TParamSetReadResult ReadParamSet(const TIniFile& ini, TParamSet& ps, int monitorCount) {
  TParamSetReadResult res;

  {
    const TSectionReader s(ini, "Bgnd");
    ps.Bgnd.Vector = s.Bool("Vector", true);
    ps.Bgnd.Schema = s.Bool("Schema", true);
    ps.Bgnd.Road = s.Bool("Road", true);
    ps.Bgnd.Potr = s.Bool("Potr", true);
    ps.Bgnd.Uch = s.Bool("Uch", true);
    ps.Bgnd.TK = s.Bool("TK", true);
    ps.Bgnd.Green = s.Bool("Green", true);
    ps.Bgnd.Whater = s.Bool("Whater", true);
  }
  // The button reads the key with its own default; the field reads it again
  // below with another.
  res.VektorCapsTB = TSectionReader(ini, "DefParams").Bool("CapBgnd", true);
  res.SchemTB = ps.Bgnd.Schema;
  res.VektorTB = ps.Bgnd.Vector;

  ps.Disp.Agr = TSectionReader(ini, "Disp").Small<std::uint8_t>("Agr", 1);
  ps.SelCurrKont = true;

  ps.SaveEditorPos = TSectionReader(ini, "Editor").Bool("SavePos", false);

  {
    const TSectionReader s(ini, "Grid");
    ps.Grid.Koef = s.TypedNumber("Scale", 1);
    ps.Grid.StepX = static_cast<float>(s.TypedNumber("StepX", 10));
    ps.Grid.StepY = static_cast<float>(s.TypedNumber("StepY", 10));
    ps.Grid.ShowLines = s.Bool("Lines", false);
    ps.Grid.KolZnakov = s.Small<std::uint8_t>("KolZnak", 0);
    GridTypeFromIndex(s.Int("Type", 0), ps.Grid.GType);  // another value keeps the field
  }
  {
    const TSectionReader s(ini, "WorkSpace");
    ps.Grid.HorzRange = s.Int("HorzRange", 10000);
    ps.Grid.VertRange = s.Int("VertRange", 10000);
  }
  ps.Navigation.NavSize = TSectionReader(ini, "Navigation").Int("NavSize", 200);

  {
    const TSectionReader s(ini, "WindMonitors");
    TWindMonitors& m = ps.WindMonitors;
    m.Ish = s.Int("Ish", 0);
    m.Res = s.Int("Res", 0);
    m.Poteri = s.Int("Poteri", 0);
    m.Otchetu = s.Int("Otchetu", 0);
    m.Energy = s.Int("Energy", 0);
    m.Params = s.Int("Params", 0);
    m.PezoGraf = s.Int("PezoGraf", 0);
    m.TempGraf = s.Int("TempGraf", 0);
    m.Print = s.Int("Print", 0);
    m.KontObj = s.Int("KontObj", 0);
    m.stIsh = s.Bool("stIsh", false);
    m.stRes = s.Bool("stRes", false);
    m.stPoteri = s.Bool("stPoteri", false);
    m.stOtchetu = s.Bool("stOtchetu", false);
    m.stEnergy = s.Bool("stEnergy", false);
    m.stParams = s.Bool("stParams", false);
    m.stPezoGraf = s.Bool("stPezoGraf", false);
    m.stTempGraf = s.Bool("stTempGraf", false);
    m.stPrint = s.Bool("stPrint", false);
    m.stKontObj = s.Bool("stKontObj", false);
    CheckWindMonitors(m, monitorCount);
  }
  {
    const TSectionReader s(ini, "TeploPoteri");
    TTeploPoteri& t = ps.TeploPoteri;
    t.Veter = s.Float("UsrVeter", 3.5);
    t.GruntKoef = s.Float("Kgrunt", 1.75);
    t.GruntTemp = s.Float("TempGrunt", 5);
    t.KanalShirina = s.Float("KanalShirina", 2.5);
    t.KanalVisota = s.Float("KanalVisota", 1);
    t.KanalGlubina = s.Float("KanalGlubina", 1.5);
    t.KoefArm = s.Float("PoteriArm", 0.2);
    t.SredTempVozd = s.Float("SredTempVozd", 5);
    t.TempVozdPomezh = s.Float("TempVozdPomezh", 20);
    t.TempVozdPodval = s.Float("TempVozdPodval", 40);
    t.TempZap = s.Float("TempZap", 45);
    t.TempIsp = s.Float("TempIsp", 45);
    t.PodPokr = s.Float("PodPokr", 1);
    t.ObrPokr = s.Float("ObrPokr", 1);
    t.DefIsol = s.Int("DefIsol", -1);
    t.PodTolIz = s.Float("PodTolIz", 40);
    t.ObrTolIz = s.Float("ObrTolIz", 40);
    t.PodStenka = s.Float("PodStenka", 4);
    t.ObrStenka = s.Float("ObrStenka", 4);
    t.Centr = s.Float("Cent", 1);
    t.DolMasRash = s.Float("DolMasRash", 0.5);
    t.TeploPoteriType = s.Small<std::uint8_t>("UseType", 0);
  }
  {
    const TSectionReader s(ini, "Raschet");
    ps.RasPoteri.PadTemp = s.Bool("PadTemp", false);
    ps.RasPoteri.SetTemp = s.Bool("SetTemp", false);
  }
  {
    const TSectionReader s(ini, "ExpImp");
    ps.ExpOpt.IsAbonent = s.Bool("IsAbonent", false);
    ps.ExpOpt.IsId = s.Bool("IsId", false);
  }
  {
    const TSectionReader s(ini, "Energy");
    ps.Energy.KPDIst = s.Float("KPDIst", 0);
    ps.Energy.KPDNas = s.Float("KPDNas", 0);
    ps.Energy.OtopSez = s.Float("OtopSez", 0);
    ps.Energy.PriceTop = s.Float("PriceTop", 0);
    ps.Energy.PriceEnergy = s.Float("PriceEnergy", 0);
  }
  {
    const TSectionReader s(ini, "Raschet");
    ps.AskParams = s.Bool("AskParams", false);
    ps.Dol_Poter = s.Float("DolPoter", 20);
    ps.LetRezhim = s.Bool("LetRezhim", false);
    ps.MainAndPodpor = s.Bool("MainAndPodpor", false);
    ps.OldElevMethod = s.Bool("OldElevMethod", false) ? -1 : 0;
    ps.Ras_Tochnost = s.Single("Tochnost", 0.001f);
    ps.CalcIsts = s.Small<std::uint8_t>("CalcIsts", 0);
    ps.MaxNapor = s.Single("MaxNapor", 25);
    ps.MinSoplo = s.Single("MinSoplo", 3);
    ps.MinShaiba = s.Single("MinShaiba", 3);
    ps.TempHolZ = s.Single("TempHolZ", 5);
    ps.TempHolL = s.Single("TempHolL", 15);
    ps.TempGVSpar_obr = s.Single("TempObrGVSpar", 30);
    ps.UseTempGVSpar_obr = s.Bool("UseTempObrGVSpar", false);
    ps.RasPoteri.SolveNorm = s.Bool("SolveNorm", false);
    ps.RasPoteri.SolveRas = s.Bool("SolveRas", false);
    ps.RasPoteri.UseDiams = s.Small<std::uint8_t>("UseDiams", 1);
    ps.RasPoteri.TPNullRash = s.Bool("TPNullRash", false);
    ps.ParentKontParams = s.Bool("ParentKontParams", false);
    ps.RasPoteri.RasTeploPoteri_Tochnost = s.Single("TeploPoteriTochnost", 5);
    ps.MaxNaporObr = s.Float("MaxNaporObr", 60);
  }
  {
    const TSectionReader s(ini, "DrainRaschet");
    ps.DrainRas_Tochnost = s.Float("Tochnost", 0.001);
    ps.DrainTemper = s.Small<std::uint8_t>("Temper", 15);
    ps.DrainParts = s.Small<std::uint16_t>("Parts", 400);
  }
  ps.Disp.InRaschet = TSectionReader(ini, "Raschet").Bool("DispOrRasch", false);
  {
    const TSectionReader s(ini, "Editor");
    ps.FillUchDlina = s.Bool("FillUchDlina", false);
    ps.ChangeKonturCTP = s.Bool("ChangeKonturCTP", false);
    ps.AutoActiveIstok = s.Bool("AutoActiveIstok", false);
    ps.Privyazka = s.Bool("Privyazka", false);
    ps.AutoUsels = s.Bool("AutoUsels", true);
    ps.DoChilds = s.Bool("DoChilds", true);
    ps.DelChilds = s.Bool("DelChilds", true);
    ps.ChangeLayer = s.Bool("ChangeLayer", true);
  }
  {
    const TSectionReader s(ini, "SchemView");
    ps.UdPot0 = s.Single("UpPot0", 5);
    ps.UdPot1 = s.Single("UpPot1", 8);
    ps.UdPot2 = s.Single("UpPot2", 25);
  }
  {
    const TSectionReader s(ini, "Print");
    TPrintOpt& p = ps.PrintOpt;
    p.BW = s.Bool("BW", true);
    p.PrintCurrentKontur = s.Bool("CurrentKontur", false);
    p.PrintSel = s.Bool("PrintSel", false);
    p.PrintFile = s.Bool("PrintFile", false);
    p.KontLevels = s.Bool("KontLevels", false);
    p.OnPages = s.Bool("OnPages", true);
    p.Podl = s.Bool("Podl", false);
    p.Schem = s.Bool("Schem", true);
    p.Rastr = s.Bool("Rastr", false);
    p.Vector = s.Bool("Vector", false);
    p.KontFont = TKontFont{};
    p.IsKontCap = s.Bool("IsKontCap", false);
    p.KontFont.Name = s.Str("KontFName", QStringLiteral("Arial"));
    p.KontFont.Size = s.Int("KontFSize", 10);
    p.KontFont.Color = s.Int("KontFColor", 0);
  }
  {
    const TSectionReader s(ini, "DefParams");
    TDefParams& d = ps.DefParams;
    d.CapBgnd = s.Bool("CapBgnd", false);
    d.TKname = s.Str("TKname", QStringLiteral("ТК-"));
    d.UselName = s.Str("Uselname", QStringLiteral("У-"));
    d.ZadName = s.Str("Zadname", QStringLiteral("З-"));
    d.RegName = s.Str("Regname", QStringLiteral("Р-"));
    d.ShaibName = s.Str("Shaibname", QStringLiteral("Ш-"));
    d.PeremName = s.Str("Peremname", QStringLiteral("П-"));
    d.SchetName = s.Str("Schetname", QStringLiteral("Сч-"));
    d.ZadInf = s.Bool("ZadInf", false);
    d.dScale = s.Int("dScale", 30);
    d.PezoType = s.Small<std::uint8_t>("PezoType", 1);
    d.Diam = s.Int("Diam", 0);
    ps.RasPoteri.UchVvod = s.Int("UchVvodDate", 1980);
  }
  {
    const TSectionReader s(ini, "Tables");
    TTables& t = ps.Tables;
    t.ZDiamSoplo = s.Int("DiamSoplo", 2);
    t.ZDiamShaiba = s.Int("DiamShaiba", 2);
    t.ZObem = s.Int("ZObem", 3);
    t.ZTeplPoteri = s.Int("ZTeplPoteri", 6);
    t.EdIzm = s.Small<std::uint8_t>("EdIzm", 0);
    t.IspDiam = s.Int("IspDiam", 0);
    t.DiamDopParam = s.Int("DiamDopParam", 0);
    t.DopDiam = s.Int("DopDiam", 0);
    t.TipTrubu = s.Int("TipTrubu", -1);
    t.RecDiams = s.Bool("RecDiams", false);
  }
  {
    const TSectionReader s(ini, "View");
    ps.KonturAutoPos = s.Bool("KonturAutoPos", true);
    ps.SetLoadRegims = s.Bool("SetLoadRegims", false);
    ps.ObjectViewMode = s.Bool("ObjectViewMode", false);
  }
  {
    const TSectionReader s(ini, "Elements");
    ps.CheckNames = s.Bool("CheckNames", false);
    ps.SafeDelete = s.Bool("SafeDelete", true);
    ps.ViewObj.UchShowNorm = s.Bool("UchShowNorm", true);
    ps.ViewObj.UchShowRas = s.Bool("UchShowRas", true);
  }
  ps.ViewAllKonturs = TSectionReader(ini, "View").Bool("ViewAllKontur", false);
  ps.Usel_VhodVihod_Names.Vhod = QStringLiteral("[вх]");
  ps.Usel_VhodVihod_Names.Vihod = QStringLiteral("[вых]");
  ps.ViewObj.UchLab = true;
  ps.ViewObj.TkUzCap = true;
  {
    const TSectionReader s(ini, "ViewParams");
    TViewObj& v = ps.ViewObj;
    v.VisZad = s.Bool("VisZad", true);
    res.ViewTKZads = v.VisZad;
    v.PotrNameType = s.Int("PotrName", 0);
    v.MDiam = s.Bool("MDiam", true);
    v.MDlina = s.Bool("MDlina", true);
    v.MRashod = s.Bool("MRashod", false);
    v.MDateRem = s.Bool("MDateRem", false);
    v.UDlinaZnak = s.Small<std::uint8_t>("UDlinaZnak", 0);
    v.URashodZnak = s.Small<std::uint8_t>("URashodZnak", 1);
    v.MNumCaps = CalcMNumCaps(v);
  }
  res.LastNetwork = TSectionReader(ini, "WorkSpace").Int("LastNetwork", 0);

  // Fixed values of every session.
  ps.AutoChangeNames = true;
  ps.MaxKolShaib = 2;
  return res;
}

TParamSetReadResult ReadParamSet(const TIniFile& ini) {
  const TParamSetReadResult res = ReadParamSet(ini, ParamSet, MonitorCount());
  ActiveNetwork.Id = res.LastNetwork;
  return res;
}

// ---------------------------------------------------------------------------
// Writers

bool WriteWorkSpacePage(TIniFile& ini, const TParamSet& ps, const QString& gridScaleText, const QString& stepXText,
                        const QString& stepYText) {
  return TKeyWriter(ini)
      .Int("Navigation", "NavSize", ps.Navigation.NavSize)
      .Int("WorkSpace", "HorzRange", ps.Grid.HorzRange)
      .Int("WorkSpace", "VertRange", ps.Grid.VertRange)
      .Str("Grid", "Scale", gridScaleText)
      .Int("Grid", "Type", GridTypeIndex(ps.Grid.GType))
      .Str("Grid", "StepX", stepXText)
      .Str("Grid", "StepY", stepYText)
      .Bool("Grid", "Lines", ps.Grid.ShowLines)
      .Int("Grid", "KolZnak", ps.Grid.KolZnakov)
      .Bool("Bgnd", "Vector", ps.Bgnd.Vector)
      .Bool("Bgnd", "Schema", ps.Bgnd.Schema)
      .Bool("Editor", "ChangeKonturCTP", ps.ChangeKonturCTP)
      .Bool("Editor", "AutoActiveIstok", ps.AutoActiveIstok)
      .Ok();
}

bool WriteRaschetPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Bool("Raschet", "LetRezhim", ps.LetRezhim)
      .Int("Raschet", "CalcIsts", ps.CalcIsts)
      .Bool("Raschet", "OldElevMethod", ps.OldElevMethod != 0)
      .Single("Raschet", "MaxNapor", ps.MaxNapor)
      .Single("Raschet", "MinSoplo", ps.MinSoplo)
      .Single("Raschet", "MinShaiba", ps.MinShaiba)
      .Single("Raschet", "TempHolZ", ps.TempHolZ)
      .Single("Raschet", "TempHolL", ps.TempHolL)
      .Single("Raschet", "TempObrGVSpar", ps.TempGVSpar_obr)
      .Bool("Raschet", "UseTempObrGVSpar", ps.UseTempGVSpar_obr)
      .Bool("Raschet", "AskParams", ps.AskParams)
      .Float("Raschet", "DolPoter", ps.Dol_Poter)
      .Bool("Raschet", "ParentKontParams", ps.ParentKontParams)
      .Single("Raschet", "Tochnost", ps.Ras_Tochnost)
      .Bool("Raschet", "MainAndPodpor", ps.MainAndPodpor)
      .Bool("Raschet", "DispOrRasch", ps.Disp.InRaschet)
      .Float("Raschet", "MaxNaporObr", ps.MaxNaporObr)
      .Ok();
}

bool WriteTeploPoteriRaschetPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Bool("Raschet", "SolveNorm", ps.RasPoteri.SolveNorm)
      .Bool("Raschet", "SolveRas", ps.RasPoteri.SolveRas)
      .Bool("Raschet", "SetTemp", ps.RasPoteri.SetTemp)
      .Int("TeploPoteri", "UseType", ps.TeploPoteri.TeploPoteriType)
      .Single("Raschet", "TeploPoteriTochnost", ps.RasPoteri.RasTeploPoteri_Tochnost)
      .Bool("Raschet", "PadTemp", ps.RasPoteri.PadTemp)
      .Int("DefParams", "UchVvodDate", ps.RasPoteri.UchVvod)
      .Int("Raschet", "UseDiams", ps.RasPoteri.UseDiams)
      .Float("TeploPoteri", "DolMasRash", ps.TeploPoteri.DolMasRash)
      .Bool("Raschet", "TPNullRash", ps.RasPoteri.TPNullRash)
      .Ok();
}

bool WriteDrainPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Float("DrainRaschet", "Tochnost", ps.DrainRas_Tochnost)
      .Int("DrainRaschet", "Temper", ps.DrainTemper)
      .Int("DrainRaschet", "Parts", ps.DrainParts)
      .Ok();
}

bool WriteDisplayPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Bool("View", "ViewAllKontur", ps.ViewAllKonturs)
      .Single("SchemView", "UpPot0", ps.UdPot0)
      .Single("SchemView", "UpPot1", ps.UdPot1)
      .Single("SchemView", "UpPot2", ps.UdPot2)
      .Int("ViewParams", "PotrName", ps.ViewObj.PotrNameType)
      .Bool("View", "KonturAutoPos", ps.KonturAutoPos)
      .Bool("View", "SetLoadRegims", ps.SetLoadRegims)
      .Bool("View", "ObjectViewMode", ps.ObjectViewMode)
      .Bool("Print", "KontLevels", ps.PrintOpt.KontLevels)
      .Ok();
}

bool WriteDefParamsPage(TIniFile& ini, const TParamSet& ps, const QString& dScaleText, const QString& diamText) {
  const TDefParams& d = ps.DefParams;
  return TKeyWriter(ini)
      .Bool("Editor", "FillUchDlina", ps.FillUchDlina)
      .Str("DefParams", "TKname", d.TKname)
      .Str("DefParams", "Uselname", d.UselName)
      .Str("DefParams", "Zadname", d.ZadName)
      .Str("DefParams", "Regname", d.RegName)
      .Str("DefParams", "Shaibname", d.ShaibName)
      .Str("DefParams", "Peremname", d.PeremName)
      .Str("DefParams", "Schetname", d.SchetName)
      .Bool("DefParams", "ZadInf", d.ZadInf)
      .Str("DefParams", "dScale", dScaleText)
      .Int("DefParams", "PezoType", d.PezoType)
      .Str("DefParams", "Diam", diamText)
      .Ok();
}

bool WriteTeploPoteriPage(TIniFile& ini, const TParamSet& ps) {
  const TTeploPoteri& t = ps.TeploPoteri;
  return TKeyWriter(ini)
      .Float("TeploPoteri", "UsrVeter", t.Veter)
      .Float("TeploPoteri", "Kgrunt", t.GruntKoef)
      .Float("TeploPoteri", "TempGrunt", t.GruntTemp)
      .Float("TeploPoteri", "KanalShirina", t.KanalShirina)
      .Float("TeploPoteri", "KanalVisota", t.KanalVisota)
      .Float("TeploPoteri", "KanalGlubina", t.KanalGlubina)
      .Float("TeploPoteri", "PoteriArm", t.KoefArm)
      .Float("TeploPoteri", "SredTempVozd", t.SredTempVozd)
      .Float("TeploPoteri", "TempVozdPomezh", t.TempVozdPomezh)
      .Float("TeploPoteri", "TempVozdPodval", t.TempVozdPodval)
      .Float("TeploPoteri", "PodPokr", t.PodPokr)
      .Float("TeploPoteri", "ObrPokr", t.ObrPokr)
      .Float("TeploPoteri", "TempZap", t.TempZap)
      .Float("TeploPoteri", "TempIsp", t.TempIsp)
      .Int("TeploPoteri", "DefIsol", t.DefIsol)
      .Float("TeploPoteri", "PodTolIz", t.PodTolIz)
      .Float("TeploPoteri", "ObrTolIz", t.ObrTolIz)
      .Float("TeploPoteri", "PodStenka", t.PodStenka)
      .Float("TeploPoteri", "ObrStenka", t.ObrStenka)
      .Float("TeploPoteri", "Cent", t.Centr)
      .Ok();
}

bool WriteWindowsPage(TIniFile& ini, const TParamSet& ps, bool searchFormSavePos, bool objActionsSavePos,
                      bool navigationSavePos) {
  const TWindMonitors& m = ps.WindMonitors;
  return TKeyWriter(ini)
      .Bool("Editor", "SavePos", ps.SaveEditorPos)
      .Bool("SearchForm", "SavePos", searchFormSavePos)
      .Bool("ObjActionsForm", "SavePos", objActionsSavePos)
      .Bool("Navigation", "SavePos", navigationSavePos)
      .Int("WindMonitors", "Ish", m.Ish)
      .Int("WindMonitors", "Res", m.Res)
      .Int("WindMonitors", "Poteri", m.Poteri)
      .Int("WindMonitors", "Otchetu", m.Otchetu)
      .Int("WindMonitors", "Energy", m.Energy)
      .Int("WindMonitors", "Params", m.Params)
      .Int("WindMonitors", "PezoGraf", m.PezoGraf)
      .Int("WindMonitors", "TempGraf", m.TempGraf)
      .Int("WindMonitors", "Print", m.Print)
      .Int("WindMonitors", "KontObj", m.KontObj)
      .Bool("WindMonitors", "stIsh", m.stIsh)
      .Bool("WindMonitors", "stRes", m.stRes)
      .Bool("WindMonitors", "stPoteri", m.stPoteri)
      .Bool("WindMonitors", "stOtchetu", m.stOtchetu)
      .Bool("WindMonitors", "stEnergy", m.stEnergy)
      .Bool("WindMonitors", "stParams", m.stParams)
      .Bool("WindMonitors", "stPezoGraf", m.stPezoGraf)
      .Bool("WindMonitors", "stTempGraf", m.stTempGraf)
      .Bool("WindMonitors", "stPrint", m.stPrint)
      .Bool("WindMonitors", "stKontObj", m.stKontObj)
      .Ok();
}

bool ResetWindowPositions(TIniFile& ini) {
  TKeyWriter w(ini);
  for (const char* section : {"Editor", "SearchForm", "ObjActionsForm", "Navigation"})
    w.Int(section, "Left", 0).Int(section, "Top", 0);
  return w.Ok();
}

bool WritePrintPage(TIniFile& ini, const TParamSet& ps) {
  const TPrintOpt& p = ps.PrintOpt;
  return TKeyWriter(ini)
      .Bool("Print", "BW", p.BW)
      .Bool("Print", "CurrentKontur", p.PrintCurrentKontur)
      .Bool("Print", "PrintSel", p.PrintSel)
      .Bool("Print", "PrintFile", p.PrintFile)
      .Bool("Print", "OnPages", p.OnPages)
      .Bool("Print", "IsKontCap", p.IsKontCap)
      .Str("Print", "KontFName", p.KontFont.Name)
      .Int("Print", "KontFSize", p.KontFont.Size)
      .Int("Print", "KontFColor", p.KontFont.Color)
      .Ok();
}

bool WritePrintLayers(TIniFile& ini, const TParamSet& ps) {
  const TPrintOpt& p = ps.PrintOpt;
  return TKeyWriter(ini)
      .Bool("Print", "Podl", p.Podl)
      .Bool("Print", "Schem", p.Schem)
      .Bool("Print", "Rastr", p.Rastr)
      .Bool("Print", "Vector", p.Vector)
      .Ok();
}

bool WriteExpImpPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Bool("ExpImp", "IsAbonent", ps.ExpOpt.IsAbonent)
      .Bool("ExpImp", "IsId", ps.ExpOpt.IsId)
      .Ok();
}

bool WriteEnergyPage(TIniFile& ini, const TParamSet& ps) {
  const TEnergy& e = ps.Energy;
  return TKeyWriter(ini)
      .Float("Energy", "KPDIst", e.KPDIst)
      .Float("Energy", "KPDNas", e.KPDNas)
      .Float("Energy", "OtopSez", e.OtopSez)
      .Float("Energy", "PriceTop", e.PriceTop)
      .Float("Energy", "PriceEnergy", e.PriceEnergy)
      .Ok();
}

bool WriteElementsPage(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Bool("Elements", "CheckNames", ps.CheckNames)
      .Bool("Elements", "SafeDelete", ps.SafeDelete)
      .Bool("ViewParams", "MDiam", ps.ViewObj.MDiam)
      .Bool("ViewParams", "MDlina", ps.ViewObj.MDlina)
      .Bool("ViewParams", "MRashod", ps.ViewObj.MRashod)
      .Bool("ViewParams", "MDateRem", ps.ViewObj.MDateRem)
      .Bool("Editor", "Privyazka", ps.Privyazka)
      .Bool("Editor", "AutoUsels", ps.AutoUsels)
      .Bool("Editor", "DoChilds", ps.DoChilds)
      .Bool("Editor", "DelChilds", ps.DelChilds)
      .Bool("Editor", "ChangeLayer", ps.ChangeLayer)
      .Ok();
}

bool WriteLabelDecimals(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Int("ViewParams", "URashodZnak", ps.ViewObj.URashodZnak)
      .Int("ViewParams", "UDlinaZnak", ps.ViewObj.UDlinaZnak)
      .Ok();
}

bool WriteTablesPage(TIniFile& ini, const TParamSet& ps) {
  const TTables& t = ps.Tables;
  return TKeyWriter(ini)
      .Int("Tables", "DiamSoplo", t.ZDiamSoplo)
      .Int("Tables", "DiamShaiba", t.ZDiamShaiba)
      .Int("Tables", "ZObem", t.ZObem)
      .Int("Tables", "ZTeplPoteri", t.ZTeplPoteri)
      .Int("Tables", "EdIzm", t.EdIzm)
      .Int("Tables", "IspDiam", t.IspDiam)
      .Int("Tables", "DiamDopParam", t.DiamDopParam)
      .Int("Tables", "DopDiam", t.DopDiam)
      .Int("Tables", "TipTrubu", t.TipTrubu)
      .Bool("Tables", "RecDiams", t.RecDiams)
      .Bool("Elements", "UchShowNorm", ps.ViewObj.UchShowNorm)
      .Bool("Elements", "UchShowRas", ps.ViewObj.UchShowRas)
      .Ok();
}

bool WriteCalcParams(TIniFile& ini, const TParamSet& ps) {
  return TKeyWriter(ini)
      .Single("Raschet", "Tochnost", ps.Ras_Tochnost)
      .Single("Raschet", "TeploPoteriTochnost", ps.RasPoteri.RasTeploPoteri_Tochnost)
      .Bool("Raschet", "SolveNorm", ps.RasPoteri.SolveNorm)
      .Bool("Raschet", "SolveRas", ps.RasPoteri.SolveRas)
      .Bool("Raschet", "PadTemp", ps.RasPoteri.PadTemp)
      .Int("TeploPoteri", "UseType", ps.TeploPoteri.TeploPoteriType)
      .Float("TeploPoteri", "TempGrunt", ps.TeploPoteri.GruntTemp)
      .Ok();
}

TVectorParams ReadVectorParams(const TIniFile& ini) {
  const TSectionReader s(ini, "Vector");
  TVectorParams v;
  v.Visible = s.Bool("Visible", false);
  v.ActiveFile = s.Int("ActiveFile", -1);
  return v;
}

bool WriteVectorParams(TIniFile& ini, const TVectorParams& v) {
  return TKeyWriter(ini).Bool("Vector", "Visible", v.Visible).Int("Vector", "ActiveFile", v.ActiveFile).Ok();
}

// ---------------------------------------------------------------------------
// FTP update

TFtpUpdateParams ReadFtpUpdateParams(const TIniFile& ini, TFtpDefaults defaults) {
  const bool dialog = defaults == TFtpDefaults::Dialog;
  const TSectionReader s(ini, "FTPUpdate");
  TFtpUpdateParams p;
  p.DoUpdate = s.Bool("DoUpdate", false);
  p.Host = s.Str("host", dialog ? QStringLiteral("0.0.0.0") : QString());
  p.User = s.Str("user", QString());
  p.Password = s.Str("password", QString());  // an older client's copy, or the only one without a key store
  if (ISecretStore* store = SecretStore()) {
    QString secret;
    if (store->Read(FtpPasswordKey(ini), secret) == ISecretStore::ssOk) p.Password = secret;
  }
  p.Path = s.Str("path", QString());
  p.FileName = s.Str("fileName", dialog ? QCoreApplication::applicationFilePath() : QString());
  p.Port = s.Int("port", 21);
  return p;
}

bool WriteFtpUpdateParams(TIniFile& ini, const TFtpUpdateParams& p) {
  const QString section = QStringLiteral("FTPUpdate");
  const QString passwordKey = QStringLiteral("password");
  TKeyWriter w(ini);
  w.Bool("FTPUpdate", "DoUpdate", p.DoUpdate).Str("FTPUpdate", "host", p.Host).Str("FTPUpdate", "user", p.User);
  if (!w.Ok()) return false;

  bool inStore = false;
  if (ISecretStore* store = SecretStore()) {
    const QString key = FtpPasswordKey(ini);
    if (p.Password.isEmpty()) {
      const ISecretStore::TStatus st = store->Remove(key);
      inStore = st == ISecretStore::ssOk || st == ISecretStore::ssNotFound;
    } else {
      inStore = store->Write(key, p.Password) == ISecretStore::ssOk;
      // A store that took nothing must not keep an older password that would
      // be read in place of the one written to the file below.
      if (!inStore) store->Remove(key);
    }
  }
  if (inStore) {
    if (!ini.DeleteKey(section, passwordKey)) return false;  // no clear copy left behind
  } else {
    ini.SetOwnerOnly(true);
    if (!ini.WriteString(section, passwordKey, p.Password)) return false;
  }
  return w.Str("FTPUpdate", "path", p.Path).Str("FTPUpdate", "fileName", p.FileName).Int("FTPUpdate", "port", p.Port).Ok();
}

// ---------------------------------------------------------------------------
// Server

void SaveCaptionDeviders(TSocketConnection& connection, TCaptionDeviders& d) {
  connection.Call(QStringLiteral("CaptionDeviders"),
                  {2, TArg::Ref(d.House), TArg::Ref(d.Block), TArg::Ref(d.Structure), TArg::Ref(d.Vvod)});
}
