#include "Sharewell/Pipeline/NullReceivers.h"

NullDataReceiver& GetNullDataReceiver() {
    static NullDataReceiver receiver;
    return receiver;
}

NullLineReceiver& GetNullLineReceiver() {
    static NullLineReceiver receiver;
    return receiver;
}
