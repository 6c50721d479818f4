// DEZED: the framework's procedures and tables, for the application, the
// tests and the benchmarks. The framework's own files include only the
// headers of the subsystems they call.
//
// Every procedure is registered under its name and callable from C++ as
// dz::NAME(args...) with positional values; each subsystem lists its
// procedures once in its procs.def and declares them in its own header.
#pragma once

#include "dezed/access/access.h"
#include "dezed/circuits/circuits.h"
#include "dezed/common.h"
#include "dezed/gateway/gateway.h"
#include "dezed/messaging/messaging.h"
#include "dezed/networks/networks.h"
#include "dezed/objects/objects.h"
#include "dezed/register.h"
#include "dezed/store/store.h"
#include "dezed/vdf/vdf.h"
