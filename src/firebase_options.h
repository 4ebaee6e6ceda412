#pragma once

// Cloud-service options come from run-time settings; filled in with the cloud services.
