#pragma once
// A long piece of work (replication) asks its interruptor from time to time
// whether it may go on: Check returns to let it continue and throws to make
// it give way. A plain Interruptor never interrupts.

#include "Sharewell/Base/Exceptions.h"

class Interruptor {
public:
    Interruptor() = default;
    Interruptor(const Interruptor&) = delete;
    Interruptor& operator=(const Interruptor&) = delete;
    virtual ~Interruptor();

    virtual void Check();
};

// The work stopped because its interruptor asked it to; an ordinary end of
// the work, never worth a crash report.
class StopRequest : public DebuggableException, public NonDumpableException {};
