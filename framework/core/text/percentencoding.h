// A value put into the query of a web address: letters, digits and "-._~" as they are, every
// other byte as %XX (upper-case hex), so no value can add a parameter or end the address.
#pragma once

#include <string>

std::string PercentEncoded(const char* text);
