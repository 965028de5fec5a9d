#pragma once
// The text of the exception being handled, for logs and error replies.

#include <string>

// Called inside a catch handler: the message of an ExceptionPL, the what()
// text of any other std::exception (a member-less DebuggableException gives
// "class " and its name), otherwise "No diagnostic message available".
std::string DescribeCurrentException();
