#pragma once
// What one client may cost the server: sizes of frames, packets and values,
// counts, connections and time before hello. docs/protocol.md states them to
// the clients.

#include "platform/remote/Frame.h"

#include <QtGlobal>

namespace Limits {

// A frame the server sends never exceeds the protocol's limit (kMaxFrameSize);
// an answer that would is replaced by an error answer.
// A packet of scheme rows stops at this many bytes of values, so that one
// packet with a row of the largest value still fits in a frame.
constexpr qint64 kPacketBytes = 24 * 1024 * 1024;
// A long answer to a client that takes parts goes in frames of about this many bytes of
// rows each: the client decodes one while the server reads the next.
constexpr qint64 kPartBytes = 4 * 1024 * 1024;
// The largest blob (vertex list, settings blob) an apply may store.
constexpr qint64 kMaxBlobBytes = 16 * 1024 * 1024;

} // namespace Limits

namespace Limits {

// Values in one frame (every array, map, key and scalar counts): a frame of
// many small values costs many times its size once decoded.
constexpr qint64 kMaxFrameItems = 1000000;
// Arguments of one call and rows of one apply.
constexpr int kMaxCallArgs = 64;
constexpr int kMaxApplyRows = 50000;
// A connection with this much unsent is not read until the client takes its answers.
constexpr qint64 kMaxUnsent = 4 * 1024 * 1024;
// Bytes of frames waiting while a call is being answered.
constexpr qint64 kMaxQueuedBytes = 16 * 1024 * 1024;
// The call log of the test hooks: the last calls of each OS user, and users kept.
constexpr int kCallLogPerUser = 1000;
constexpr int kCallLogUsers = 1000;
// Threads that answer long reads (THandlerTable::RunInBackground) and variant
// copies (TCallContext::ContinueInBackground) at once;
// more wait for a free one, their sessions receiving pings meanwhile.
constexpr int kBackgroundThreads = 4;

} // namespace Limits
