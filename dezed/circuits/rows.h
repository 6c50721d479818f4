// Fields of the circuit engine's rows: circuit {server, id, name, main
// resistance, switch}, branch {server, circuit id, id, name, parallel value,
// switch} and circuit resistance {server, circuit id, branch id, id, name}.
#pragma once

namespace dz {

inline constexpr int kCircuitSrv = 1, kCircuitId = 2, kCircuitName = 3, kCircuitMain = 4,
                     kCircuitSwitch = 5;
inline constexpr int kBranchSrv = 1, kBranchCircuit = 2, kBranchId = 3, kBranchName = 4,
                     kBranchParallel = 5, kBranchSwitch = 6;
inline constexpr int kResSrv = 1, kResCircuit = 2, kResBranch = 3, kResId = 4, kResName = 5;

}  // namespace dz
