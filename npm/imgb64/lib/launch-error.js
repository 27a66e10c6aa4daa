'use strict';

// An error whose message is meant for the user: why the binary of this machine
// cannot be found or started. The launcher prints it; run() rejects with it.
class LaunchError extends Error {}

module.exports = { LaunchError };
