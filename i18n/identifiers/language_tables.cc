/*
 * Holds built-in tables as plain text, which LanguageInfo::FillTables parses once per registry.
 * Word lists accept any mix of commas and blanks, but pair lists are cut at exactly ", ": written
 * as "a:b,c:d", two pairs would become one, with the value "b,c:d". That separator must also
 * survive where one string literal ends and the next begins. Pair keys are not lower-cased on
 * loading, so they have to be written in the normalised form that lookups use, while a value may
 * be a tag such as "ro_MD". The tests fix the number of entries in each list.
 */
#include "i18n/identifiers/language_tables_internal.h"

namespace zud {
namespace language_tables {

// Private-use tags, each naming a pseudo-language; "x-klingon" is the constructed language
// whose ISO 639 code is "tlh".
const char kPseudoLocales[] = "x-klingon, x-pseudo, x-psaccent, x-psbidi, x-pscrack, x-piglatin";

// Grandfathered and redundant tags of the IANA Language Subtag Registry, and the pseudo-locale
// tags written with "xx-".
const char kLegacyTags[] =
    "art-lojban:jbo, cel-gaulish:xtg, en-gb-oed:en-gb, i-ami:ami, i-bnn:bnn, i-default:en, "
    "i-enochian:und, i-hak:hak, i-lux:lb, i-navajo:nv, i-mingo:see, i-pwn:pwn, i-tao:tao, "
    "i-tay:tay, i-tsu:tsu, no-bok:nb, no-nyn:nn, sgn-be-fr:sfb, sgn-be-nl:vgt, sgn-ch-de:sgg, "
    "zh-hakka:hak, zh-min:nan, zh-min-nan:nan, zh-xiang:hsn, zh-guoyu:cmn, i-klingon:tlh, "
    "xx-klingon:x-klingon, xx-pseudo:x-pseudo, xx-psaccent:x-psaccent, xx-psbidi:x-psbidi, "
    "xx-pscrack:x-pscrack, xx-piglatin:x-piglatin";

// Language subtags and their replacements; a replacement is itself a tag.
const char kLanguageAliases[] =
    "x-klingon:tlh, "
    "aju:jrb, als:sq, arb:ar, ayr:ay, azj:az, bcc:bal, bcl:bik, bxk:luy, bxr:bua, cld:syr, cmn:zh, "
    "cwd:cr, dgo:doi, dhd:mwr, dik:din, diq:zza, ekk:et, emk:man, esk:ik, fat:ak, fuc:ff, gaz:om, "
    "gbo:grb, gno:gon, gug:gn, gya:gba, hdn:hai, he:iw, hea:hmn, him:srx, ike:iu, in:id, ji:yi, "
    "jw:jv, khk:mn, kmr:ku, knc:kr, kng:kg, knn:kok, kpv:kv, lbk:bnc, lvs:lv, mhr:chm, mnk:man, "
    "mo:ro_MD, mup:raj, nb:no, npi:ne, ojg:oj, ory:or, pbu:ps, pes:fa, plt:mg, pnb:lah, quz:qu, "
    "rmy:rom, scc:sr, scr:hr, sh:sr_Latn, spy:kln, src:sc, swh:sw, tl:fil, ttq:tmh, tw:ak, umu:del,"
    " uzn:uz, xpe:kpe, xsl:den, ydd:yi, zai:zap, zsm:ms, zyb:za";

// Variant subtags, loaded into a hash set, so their order has no effect and a repeated word would
// collapse into one. IsVariant compares whole subtags, which is why "polyton" and "polytoni" both
// need an entry. The list is lower-cased on loading to agree with normalised tags. Words may begin
// with a digit, but a character other than a letter, digit, "_" or "-" within a word would end the
// reading there and lose the words after it. A new entry also changes the count of 84 that the
// table size test expects.
const char kVariants[] =
    "polytoni, posix, revised, saaho, pseudo, psaccent, psbidi, pscrack, 1606nict, 1694acad, 1901, "
    "1959acad, 1994, 1996, abl1943, alalc97, aluku, ao1990, arevela, arevmda, baku1926, balanka, "
    "barla, basiceng, bauddha, biscayan, biske, bohoric, boont, colb1945, cornu, dajnko, ekavsk, "
    "emodeng, fonipa, fonupa, fonxsamp, hepburn, heploc, hognorsk, ijekavsk, itihasa, jauer, "
    "jyutping, kkcor, kociewie, kscor, laukika, lipaw, luna1918, metelko, monoton, ndyuka, nedis, "
    "newfound, njiva, nulik, osojs, oxendict, pamaka, petr1708, pinyin, polyton, puter, rigik, "
    "rozaj, rumgr, scotland, scouse, simple, solba, sotav, surmiran, sursilv, sutsilv, tarask, "
    "uccor, ucrcor, ulster, unifon, vaidika, valencia, vallader, wadegile";

// Extended-language subtags of the IANA Language Subtag Registry, grouped by their prefix.
const char kExtlangs[] =
    "ar,aao,abh,abv,acm,acq,acw,acx,acy,adf,aeb,aec,afb,ajp,apc,apd,arb,arq,ars,ary,arz,auz,avl,"
    "ayh,ayl,ayn,ayp,bbz,pga,shu,ssh;kok,gom,knn;lv,ltg,lvs;ms,bjn,btj,bve,bvu,coa,dup,hji,jak,jax,"
    "kvb,kvr,kxd,lce,lcf,liw,max,meo,mfa,mfb,min,mqg,msi,mui,orn,ors,pel,pse,tmw,urk,vkk,vkt,xmm,"
    "zlm,zmi,zsm;sgn,ads,aed,aen,afg,ase,asf,asp,asq,asw,bfi,bfk,bog,bqn,bqy,bvl,bzs,cds,csc,csd,"
    "cse,csf,csg,csl,csn,csq,csr,doq,dse,dsl,ecs,esl,esn,eso,eth,fcs,fse,fsl,fss,gds,gse,gsg,gsm,"
    "gss,gus,hab,haf,hds,hks,hos,hps,hsh,hsl,icl,iks,ils,inl,ins,ise,isg,isr,jcs,jhs,jls,jos,jsl,"
    "jus,kgi,kvk,lbs,lls,lsg,lsl,lso,lsp,lst,lsy,mdl,mfs,mre,msd,msr,mzc,mzg,mzy,nbs,ncs,nsi,nsl,"
    "nsp,nsr,nzs,okl,pks,prl,prz,psc,psd,psg,psl,pso,psp,psr,pys,rms,rsi,rsl,sdl,sfb,sfs,sgg,sgx,"
    "slf,sls,sqk,sqs,ssp,ssr,svk,swl,syy,tse,tsm,tsq,tss,tsy,tza,ugn,ugy,ukl,uks,vgt,vsi,vsl,vsv,"
    "xki,xml,xms,yds,ygs,yhs,ysl,zib,zsl;sw,swc,swh;uz,uzn,uzs;zh,cdo,cjy,cmn,cpx,czh,czo,gan,hak,"
    "hsn,lzh,mnp,nan,wuu,yue";

// Long keyword names and types of the CLDR BCP 47 data and their short forms.
const char kKeywordAliases[] =
    "calendar:ca, cf:cf, colalternate:ka, colbackwards:kb, colcasefirst:kf, colcaselevel:kc, "
    "colhiraganaquaternary:kh, collation:co, colnormalization:kk, colnumeric:kn, colreorder:kr, "
    "colstrength:ks, cst6cdt:cst6cdt, cuba:cuhav, currency:cu, dictionary:dict, egypt:egcai, "
    "eire:iedub, est:utcw05, est5edt:est5edt, ethiopic-amete-alem:ethioaa, fw:fw, gb:gblon, "
    "gb-eire:gblon, gb2312han:gb2312, gmt:utc, gmt+0:utc, gmt-0:utc, gmt0:utc, greenwich:utc, "
    "gregorian:gregory, hongkong:hkhkg, hours:hc, hst:utcw10, iceland:isrey, identical:identic, "
    "iran:irthr, islamic-civil:islamicc, israel:jeruslm, jamaica:jmkin, japan:jptyo, kv:kv, "
    "kwajalein:mhkwa, libya:lytip, mst:utcw07, mst7mdt:mst7mdt, navajo:usden, no:false, "
    "non-ignorable:noignore, numbers:nu, nz:nzakl, nz-chat:nzcht, phonebook:phonebk, poland:plwaw, "
    "portugal:ptlis, prc:cnsha, primary:level1, pst8pdt:pst8pdt, quarternary:level4, "
    "quaternary:level4, roc:twtpe, rok:krsel, secondary:level2, singapore:sgsin, tertiary:level3, "
    "timezone:tz, turkey:trist, uct:utc, universal:utc, utc:utc, variabletop:vt, w-su:rumow, yes:, "
    "zulu:utc";

}  // namespace language_tables
}  // namespace zud
