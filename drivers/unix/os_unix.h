#pragma once

// The OS layer shared by the Unix platforms.

#include "core/os/os.h"

class OS_Unix : public OS {
public:
	// Sleeps the whole time, also when signals interrupt the sleep.
	virtual void delay_usec(uint32_t p_usec) const;
};
