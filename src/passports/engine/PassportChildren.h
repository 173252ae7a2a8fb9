#pragma once

// The windows a passport opens that other parts of the program build: the address picker,
// reached through its interface of the service registry, and the directories, opened by class
// name through the window registry. Until they are there, their stand-ins tell the user that
// the window is not available; the passport goes on as after a closed window.

#include "passports/engine/PassportDecl.h"
#include "platform/core/ServiceRegistry.h"

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

class IAddressPicker
{
public:
    virtual ~IAddressPicker() = default;
    // The stand-in: the window is not available, nothing is chosen.
    static IAddressPicker& NotRegistered();
    // The picker (TGetAddressForm) shown modally over owner on the address; true with the
    // chosen address (not -1) when the user chose one.
    virtual bool Pick(int& address, QWidget* owner) = 0;
};

// A directory window (TPrinForm, TNaznForm, ...) created with owner and shown modally; a class
// the window registry does not have tells the user that the window is not available.
void ShowDirectoryWindow(const QString& className, QWidget* owner);

// Fills a list from the rows the call prepares in the data set, each item with its id, after a
// first item of id -1 where one is given, and selects the item of sId; when none matches, the
// first item given, else none.
void FillList(QComboBox& cb, const std::function<void()>& call, TPassSet set, const QString& capField, int sId,
    const QString& firstItem = {});
