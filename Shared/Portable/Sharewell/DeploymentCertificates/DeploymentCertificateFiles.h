#pragma once
// The deployment's certificates as files in one folder, the form the tools
// take them in (VNTAdmin --site-certificate site-chain.pem --site-key site.key
// --key-password-file site-password; the root into the trust anchors):
//
//   root.key, authority.key   the keys, PKCS#8 PEM, not encrypted
//   site.key                  the site key, PKCS#8 PEM encrypted (AES-256)
//                             under the password in site-password
//   site-password             32 random hexadecimal digits and a line end
//   root.pem, authority.pem, site.pem   one PEM certificate each
//   site-chain.pem            site.pem, then authority.pem
//
// Keys and the password are written with mode 0600, certificates 0644, each
// through a ReplacementFile.

#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"
#include "Sharewell/Files/FileLocation.h"

// A file the run would write exists and replacing was not asked for;
// nothing was written.
VNT_DECLARE_EXCEPTION(DeploymentFileExists, ExceptionPL);

// Writes the chain into the folder (made when missing, mode 0700), the site
// key under a new random password. Unless `replace`, DeploymentFileExists
// when any of the files exists, before anything is written. Returns the
// paths written.
std::vector<std::string> WriteDeploymentCertificates(const FileLocation& folder, const DeploymentChain& chain,
                                                     bool replace);

// 16 random bytes as 32 hexadecimal digits and a line end: the form of
// site-password and of the other key password files (the first line is the
// password).
std::string NewPasswordFileText();
