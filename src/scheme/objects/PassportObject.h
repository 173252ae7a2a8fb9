#pragma once

// The view of a scheme object that its passport request is given (IPassportObject): made on
// the stack by the object's GetInfo, it keeps the object alive while the request runs.

#include "schemdefs/PassportServices.h"
#include "scheme/objects/SchemObject.h"

#include <type_traits>

template <class TObj> class TPassportObject final : public IPassportObject
{
public:
    explicit TPassportObject(TObj& o) : fKeep(&o), fObj(o) {}

    int Id() const override { return fObj.Id(); }
    int IdKontur() const override { return fObj.IdKontur(); }
    QString Caption() const override
    {
        if constexpr (kCaptioned)
            return fObj.GetCaption();
        else
            return {};
    }
    bool IsDeleted() const override { return fObj.IsDeleted(); }
    bool StillLoaded() const override { return fObj.StillLoaded(); }
    void RedrawAround(const std::function<void()>& change) override { fObj.RedrawAround(change); }
    void SetCaption(const QString& caption) override
    {
        if constexpr (kCaptioned)
            fObj.SetCaption(caption);
    }
    void SetCapVis(bool visible) override
    {
        if constexpr (kCaptioned)
            fObj.SetCapVis(visible);
    }

private:
    static constexpr bool kCaptioned = std::is_base_of_v<ICapObject, TObj>;

    TObjRef fKeep;
    TObj& fObj;
};
