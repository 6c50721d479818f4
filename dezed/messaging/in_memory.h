// Link level 1: messages between servers of one process, delivered by
// direct calls of the target's handlers. The handler address, the input
// channel and its subshell ids are found the same way by the message file
// poll.
#pragma once

#include <optional>
#include <string>

#include "dezed/common.h"

namespace dz::memlink {

// The index of the first server row whose name, trimmed and upper-cased,
// equals the name given, trimmed and upper-cased; 0 for none. Every lookup
// of a server by name (the connect's and the sends' targets, the sender
// that an answer goes to) is exact: a target SERV never reaches SERVER1.
double find_server(const Value& name);

// Handler address ("Circuits\c\b\r") of the LAST veto row of `server` whose
// name, upper-cased, begins with `wanted`, upper-cased (not trimmed); none
// when no veto matches. A matching veto whose handler names were never set
// raises.
std::optional<std::string> veto_handler(double server, const Value& wanted);

// "Circuits\c\b\r" from a veto row's handler names (VetoRow::HANDLER_*);
// a name never filled in raises.
std::string handler_address(const Value& veto_row);

// The first channel row of the server whose name, upper-cased, begins with
// its INPUT_CHANNEL, upper-cased; null for none.
const Value* input_channel(double server);

// Ids of the subshell a channel row names, among the rows of the channel's
// own server (ids repeat from server to server): its first atom whose name,
// upper-cased, begins with the channel's atom name, upper-cased; under it
// the first such shell, under both the first such subshell. An id not found
// (or under a parent not found) is no value. A channel name never filled in
// raises.
struct ChannelIds {
  Value atom, shell, subshell;
};
ChannelIds channel_subshell_ids(const Value& channel);

// Sets the target's EVENT_KIND (and for a veto its RECEIVED_VETO), then
// calls its receiving veto's handler, with the target active.
void call_receiving_veto(double server, double event_kind, const Value* veto_name = nullptr);

// Calls the target's veto of that name, with the target active.
void call_named_veto(double server, const Value& veto_name);

// Stores the data as a new "DATA_BLOCK" electron in the subshell of the
// target's input channel, with the target active.
void store_in_input_channel(double server, const Value& data);

}  // namespace dz::memlink
