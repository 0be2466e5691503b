#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# run-on-hung-up-tty: runs a command with its standard output on a terminal
# whose other end has hung up: the slave of a new pseudo-terminal whose
# master is closed before the command starts, so that every write to it
# fails (Linux gives EIO), as on a terminal whose line has dropped. It
# exists for the tests only.
#
# The terminal is not made the command's controlling terminal, so the
# hang-up sends it no SIGHUP. Only Perl's core modules are used, which
# every Debian has in perl-base. Status 125 means that the terminal could
# not be set up; else the status is the command's.

use strict;
use warnings;
use Fcntl qw(O_RDWR O_WRONLY O_NOCTTY);

# Linux's ioctl numbers on x86 and most other architectures:
# _IOW('T', 0x31, int) and _IOR('T', 0x30, unsigned int).
use constant TIOCSPTLCK => 0x40045431;
use constant TIOCGPTN   => 0x80045430;

sub setup_failed {
	print STDERR "run-on-hung-up-tty: $_[0]: $!\n";
	exit 125;
}

if (!@ARGV) {
	print STDERR "usage: run-on-hung-up-tty.pl COMMAND [ARG...]\n";
	exit 125;
}

sysopen(my $master, '/dev/ptmx', O_RDWR | O_NOCTTY) or setup_failed('/dev/ptmx');
my $unlock = pack('i', 0);
ioctl($master, TIOCSPTLCK, $unlock) or setup_failed('unlocking the terminal');
my $number = pack('I', 0);
ioctl($master, TIOCGPTN, $number) or setup_failed('the terminal number');
my $slave_path = '/dev/pts/' . unpack('I', $number);
sysopen(my $slave, $slave_path, O_WRONLY | O_NOCTTY) or setup_failed($slave_path);
close($master) or setup_failed('closing the master');
open(STDOUT, '>&', $slave) or setup_failed('standard output');
close($slave);
exec { $ARGV[0] } @ARGV or setup_failed($ARGV[0]);
