#pragma once
// Who makes a call, as far as the gate and the model rules need to know: the
// login of the session and the model it works in, and the database the call
// reads and writes. The session (network/) and the call context of the
// handlers (handlers/) build on these, so that the rules below them never see
// a connection.

#include <optional>

class TStorage;

// The login of one session and the model it works in.
class TSessionState
{
public:
    virtual ~TSessionState() = default;

    bool LoggedIn() const { return fLoggedIn; }
    int UserId() const { return fUserId; }
    int RoleId() const { return fRoleId; }
    bool ReadOnly() const { return fReadOnly; }
    void Admit(int userId, int roleId, bool readOnly);
    void LogOut();

    // The model the session last loaded or listed contours of; nothing before that.
    std::optional<int> WorkModel() const { return fWorkModel; }
    void SetWorkModel(int model) { fWorkModel = model; }

    // The scheme row whose consumer or CTP passport the session opened last: the building and
    // tenants that passport shows are written under its rule; nothing before that.
    std::optional<int> PassportObject() const { return fPassportObject; }
    void SetPassportObject(int row) { fPassportObject = row; }

    // The scheme row whose images the session listed last: a new image is attached to it.
    std::optional<int> ImageObject() const { return fImageObject; }
    void SetImageObject(int row) { fImageObject = row; }

private:
    bool fLoggedIn = false;
    int fUserId = 0;
    int fRoleId = 0;
    bool fReadOnly = false;
    std::optional<int> fWorkModel;
    std::optional<int> fPassportObject;
    std::optional<int> fImageObject;
};

// One call as the gate sees it.
class TGateContext
{
public:
    TGateContext(TSessionState& caller, TStorage& db) : Caller(caller), Db(db) {}
    virtual ~TGateContext() = default;
    TGateContext(const TGateContext&) = delete;
    TGateContext& operator=(const TGateContext&) = delete;

    TSessionState& Caller;
    TStorage& Db;
    // The call passed the gate of a model's rows (GateModelWrite, GateWrite, GateWriteIfAllowed)
    // at least once.
    bool ModelWriteGated = false;
    // A row that may write found that this call of it writes nothing (a lookup, an open of rows
    // whose provider carries the gate, an open or delete refused to the session without failing).
    bool WritesNothing = false;

    // The logged-in user of the session; throws EHandlerError when the session
    // has not been admitted by Login.
    int RequireUser() const;
};
