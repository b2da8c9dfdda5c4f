#pragma once
// The structure of the instrument recogniser's net, shared by the recogniser
// and the tool that writes its net file.
class D3Net;

// A new net (no parent) of the recogniser's structure with all weights 0: input
// 4 x 30 x 17, two sigmoid layers of 20, a sigmoid output of 2. The caller owns it.
D3Net *createInstrRecogNet();
