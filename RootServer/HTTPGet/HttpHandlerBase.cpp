/*
 * Keeps the back-channel flag, false until set, that a transport reads.
 */
#include "RootServer/HTTPGet/HttpHandlerBase.h"

HttpHandlerBase::~HttpHandlerBase() = default;

void HttpHandlerBase::SetSendBackChannel(bool send) { sendBackChannel_ = send; }

bool HttpHandlerBase::GetSendBackChannel() { return sendBackChannel_; }
