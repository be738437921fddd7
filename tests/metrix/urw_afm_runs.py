"""The run of a check over every AFM file of fonts-urw-base35, each under several option sets.

Shared by the scripts that convert those fonts and check the outputs: the command line
(--metrix, --afm-dir, --enc-dir), one FAIL line a failed font and option set, and the counts.
"""
import argparse
import os


def check_every_afm(option_sets, check_one):
    """Runs check_one(ctx, afm, options), which returns the errors found (none: all is well),
    for every AFM file and option set; returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--afm-dir", required=True)
    parser.add_argument("--enc-dir", required=True)
    ctx = parser.parse_args()
    ctx.metrix = os.path.abspath(ctx.metrix)
    ctx.afm_dir = os.path.abspath(ctx.afm_dir)
    ctx.enc_dir = os.path.abspath(ctx.enc_dir)
    fonts = sorted(f for f in os.listdir(ctx.afm_dir) if f.endswith(".afm")) if os.path.isdir(
        ctx.afm_dir) else []
    if not fonts:
        print("no AFM files in %s: install the Debian package fonts-urw-base35" % ctx.afm_dir)
        return 1
    passed = failed = 0
    for afm in fonts:
        for options in option_sets:
            errors = check_one(ctx, afm, options)
            if errors:
                failed += 1
                print("FAIL %s %s: %s" % (afm, " ".join(options), "; ".join(errors[:5])))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0
