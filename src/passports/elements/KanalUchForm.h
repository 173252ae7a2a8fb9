#pragma once

// The channel section passport (TKanalUchForm) as a declaration of the passport engine: the
// channel's ends, street, length, laying and notes, and the pipes it carries network by network
// with a read-only summary of the chosen one; "Создать" makes a pipe of the chosen network in
// the channel, which the opener then loads into the scheme.

#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

enum class TKanalCtl {
    NuselEdit,
    KuselEdit,
    SwapBtn,
    Streets,
    Prokladka,
    NoLaying,
    Visota,
    KGlubina,
    Shirina,
    Glubina,
    Rast,
    TempTon,
    TempPom,
    Networks,
    Pipes,
    AddPipe,
    PipeNusel,
    PipeKusel,
    PipePrin,
    PipeOtvet,
    PipeRemDate,
    PipeDrenazh,
    PipeMater,
    TipDiamsLab,
    // Supply and return, each value in its own column.
    DiamP,
    DiamO,
    DlinaP,
    DlinaO,
    SherP,
    SherO,
    SoprP,
    SoprO,
    DolP,
    DolO,
    StepP,
    StepO,
    PipeDate,
    PipeRezhim,
    StepenP,
    StepenO,
    ArmP,
    ArmO,
    TolP,
    TolO,
    IsolP,
    IsolO,
    KoefP,
    KoefO,
    PoteriPW,
    PoteriOW,
    PoteriW,
    PoteriPK,
    PoteriOK,
    PoteriK,
    NormP,
    NormO,
    Norm,
    NormKP,
    NormKO,
    NormK,
    Count
};

inline const QString kPipesPage = QStringLiteral("Трубопроводы");

const TPassportDecl& KanalUchDecl();

// The passport created with the application as owner, shown modally and read back (the pipes
// it made, whether it turned the channel round).
bool ShowKanalUchPassport(TKanalPassport& p);
