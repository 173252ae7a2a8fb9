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
// The largest blob (vertex list, settings blob) an apply may store.
constexpr qint64 kMaxBlobBytes = 16 * 1024 * 1024;

}  // namespace Limits
